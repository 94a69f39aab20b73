#pragma once
// The page around the game: what the browser does for it that a desktop's system would. Only the
// WebAssembly build has these; the page's own script (web/shell.js) answers the other side.
#include <functional>
#include <string>

namespace eng {
class SpriteRegistry;
}

namespace eng::web {

// Hands `turn` to the browser's animation frames until it returns false. Does not return: the
// caller's locals stay where they are for the frames to use. A frame after which the engine
// has nothing to move, and nothing due, is the last until input, a timer or a routine due, new
// sprites or work posted from outside wake the loop again; meanwhile the page costs nothing.
// From the first frame on the stores' files are written at the page's storage sync (a quarter
// of a second after a change, at once when the tab is hidden), never inside a frame.
// A timer's or posted work's wake does not come as a frame: `settle` steps the engine by the
// seconds it is given and answers whether anything on screen moved or changed (true), and only
// then does a frame follow; a routine that only waited (an ad's retry) costs no frame at all.
[[noreturn]] void run_frames(std::function<bool()> turn, std::function<bool(double dt)> settle);

// The browser's back gesture or button since the last call, as presses of the back key.
int take_back_presses();
// The page hands its sprites over as pixels (web/sprites.js) rather than as files: no file
// arrives late for the renderer to look for again, so this is always false.
bool take_sprite_arrivals();
// Gives `sprites` every picture the page has decoded so far, as pixels of the sprite of that
// name, and from then on, at the top of each frame, a few more as they arrive.
void feed_sprites(SpriteRegistry& sprites);

// Goes back past the page in the tab's history, as quitting an app returns to what was before.
void leave_page();

// The page's size in CSS pixels, for the window that fills it.
void page_size(int& w, int& h);

// Opens the address in a new tab; false when the browser blocked it.
bool open_url(const std::string& url);
// Hands the text to the browser's clipboard; false without one.
bool copy_text(const std::string& text);
// The browser's own idea of being online.
bool online();
// The language the player's browser asks pages for first ("ko-KR"); empty when it names none.
std::string language();
// Whether the page has WebGL at all (the software renderer draws without it).
bool webgl_available();

// Hears, on the frame loop and once per page, why the data folder now lives in memory only (a
// private window, storage refused or full). Empty to stop listening.
void on_storage_problem(std::function<void(const std::string& why)> listener);

// Milliseconds since the page started loading, as the browser counts them.
double page_ms();
// Tells the page the first frame is up, and each frame's drawing time for its busiest-frame
// count; `drawn` false for a frame that drew nothing.
void note_frame(double draw_ms, bool first, bool drawn);
// A short line of the game's state the page may read (its test does, through Module).
void publish_state(const std::string& line);

}  // namespace eng::web
