// JavaScript the game's WebAssembly links against. SDL's audio calls emscripten's own
// autoResumeAudioContext and dynCall from its inline script, which does not pull them in by itself.
mergeInto(LibraryManager.library, {
  tess_web_link_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  tess_web_link_helpers: function () {},
});
