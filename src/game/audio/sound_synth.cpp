#include "game/audio/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/log.h"

namespace tess {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Every clip starts this late so the fade-in only ever touches silence, never an attack.
constexpr double kLead = 0.002;
constexpr double kFadeIn = 0.002;

double db(double decibels) {
    return std::pow(10.0, decibels / 20.0);
}
double midi_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// splitmix64: seedable and identical on every platform, unlike std::*_distribution.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    double noise() { return range(-1.0, 1.0); }
    // Multiplier within +-amount, for humanising times, levels and tunings.
    double jitter(double amount) { return 1.0 + range(-amount, amount); }

  private:
    std::uint64_t state_;
};

// A decaying sinusoid left to ring on its own from sample `from` until `stop`, continued by
// the real two-pole recurrence y[n] = c1 y[n-1] - c2 y[n-2].
struct Tail {
    std::size_t from, stop;
    double c1, c2, y1, y2, amp;
};

void render_tails(std::vector<float>& out, std::vector<Tail>& tails);

// A mono float mix bus; turned into PCM once at the end. Freely ringing modes wait in `tails`
// and are rendered together, which is far cheaper than note by note; read the samples through
// settled().
struct Track {
    int rate;
    std::vector<float> s;
    std::vector<Tail> tails;
    Track(int rate_hz, double seconds)
        : rate(rate_hz), s(static_cast<std::size_t>(std::ceil((seconds + kLead) * rate_hz))) {}
    std::size_t at(double seconds) const {
        const double n = std::round((seconds + kLead) * rate);
        return static_cast<std::size_t>(std::clamp(n, 0.0, static_cast<double>(s.size())));
    }
    std::size_t samples(double seconds) const {
        return static_cast<std::size_t>(std::max(0.0, std::round(seconds * rate)));
    }
    std::vector<float>& settled() {
        render_tails(s, tails);
        return s;
    }
};

// RBJ biquad, transposed direct form II.
class Biquad {
  public:
    static Biquad lowpass(double rate, double hz, double q) {
        Biquad f;
        f.design(rate, hz, q, Kind::low);
        return f;
    }
    static Biquad highpass(double rate, double hz, double q) {
        Biquad f;
        f.design(rate, hz, q, Kind::high);
        return f;
    }
    static Biquad bandpass(double rate, double hz, double q) {
        Biquad f;
        f.design(rate, hz, q, Kind::band);
        return f;
    }
    // Retunes a band-pass in place; the state carries over so sweeps stay smooth.
    void retune_band(double rate, double hz, double q) { design(rate, hz, q, Kind::band); }

    double operator()(double x) {
        const double y = b0_ * x + s1_;
        s1_ = b1_ * x - a1_ * y + s2_;
        s2_ = b2_ * x - a2_ * y;
        return y;
    }

  private:
    enum class Kind { low, high, band };
    void design(double rate, double hz, double q, Kind kind) {
        const double w0 = kTwoPi * std::clamp(hz, 10.0, 0.49 * rate) / rate;
        const double c = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        switch (kind) {
            case Kind::low:
                b0_ = b2_ = (1.0 - c) / 2.0 / a0;
                b1_ = (1.0 - c) / a0;
                break;
            case Kind::high:
                b0_ = b2_ = (1.0 + c) / 2.0 / a0;
                b1_ = -(1.0 + c) / a0;
                break;
            case Kind::band:
                b0_ = alpha / a0;
                b1_ = 0.0;
                b2_ = -alpha / a0;
                break;
        }
        a1_ = -2.0 * c / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    double s1_ = 0.0, s2_ = 0.0;
};

// One vibration mode: frequency (or a ratio, in shape tables), relative level, decay time
// constant of the amplitude in seconds.
struct Mode {
    double freq;
    double amp;
    double tau;
};

// Knocks start a little sharp and settle: the contact stiffens the body for a moment.
// A negative depth starts flat and rises instead (a pop).
struct Glide {
    double depth = 0.0;
    double tau = 0.01;
};

// Rings a bank of modes driven by `drive` from `start`. A mode stops once it has fallen 70 dB
// below the loudest one, or at the end of the track.
void ring(Track& t, std::size_t start, const std::vector<float>& drive,
          const std::vector<Mode>& modes, double gain, Glide glide = {}) {
    struct State {
        double zr, zi, prev, pr, pi, r, w, amp;
    };
    const auto norm2 = [](const State& m) { return m.zr * m.zr + m.zi * m.zi; };
    const double rate = t.rate;
    const double top = 0.45 * rate;
    std::vector<State> bank;
    bank.reserve(modes.size());
    for (const Mode& m : modes) {
        const double highest = m.freq * std::max(1.0, 1.0 + glide.depth);
        if (m.freq <= 0.0 || highest >= top || m.tau <= 0.0 || m.amp == 0.0) continue;
        const double r = std::exp(-1.0 / (m.tau * rate));
        const double w = kTwoPi * m.freq / rate;
        bank.push_back({0.0, 0.0, 0.0, r * std::cos(w), r * std::sin(w), r, w, m.amp * gain});
    }
    const std::size_t end = t.s.size();
    if (bank.empty() || start >= end) return;

    // While driven or gliding: complex one-pole resonators, whose amplitude holds steady
    // while the pitch moves.
    constexpr std::size_t kBlock = 32;
    const std::size_t glide_len = glide.depth != 0.0 ? t.samples(12.0 * glide.tau) : 0;
    const std::size_t busy_end = std::min(end, start + std::max(drive.size(), glide_len));
    std::size_t n = start;
    while (n < busy_end) {
        const std::size_t stop = std::min(busy_end, n + kBlock);
        if (glide.depth != 0.0) {
            const double elapsed = static_cast<double>(n - start) / rate;
            const double bend = 1.0 + glide.depth * std::exp(-elapsed / glide.tau);
            for (State& m : bank) {
                m.pr = m.r * std::cos(m.w * bend);
                m.pi = m.r * std::sin(m.w * bend);
            }
        }
        for (std::size_t i = n; i < stop; ++i) {
            const std::size_t k = i - start;
            const double x = k < drive.size() ? drive[k] : 0.0;
            double acc = 0.0;
            for (State& m : bank) {
                const double re = m.pr * m.zr - m.pi * m.zi + x;
                const double im = m.pr * m.zi + m.pi * m.zr;
                m.prev = m.zi;
                m.zr = re;
                m.zi = im;
                acc += m.amp * im;
            }
            t.s[i] += static_cast<float>(acc);
        }
        n = stop;
    }
    if (n >= end) return;

    // From here each mode is a plain decaying sinusoid. Its decay is known, so so is the
    // sample where it drops below the floor.
    double loudest = 0.0;
    for (const State& m : bank)
        loudest = std::max(loudest, m.amp * m.amp * norm2(m));
    const double floor = loudest * db(-140.0);  // squared levels: 70 dB down
    for (const State& m : bank) {
        const double level = m.amp * m.amp * norm2(m);
        if (level <= floor) continue;
        const double left = std::ceil(0.5 * std::log(floor / level) / std::log(m.r));
        const std::size_t stop =
            n + static_cast<std::size_t>(std::min(static_cast<double>(end - n), left));
        t.tails.push_back({n, stop, 2.0 * m.pr, m.r * m.r, m.zi, m.prev, m.amp});
    }
}

// Two doubles in one SSE register. Rendering eight tails in lock-step keeps enough
// independent recurrences in flight to hide the multiply latency.
typedef double Pair __attribute__((vector_size(16)));

void render_tails(std::vector<float>& out, std::vector<Tail>& tails) {
    if (tails.empty()) return;
    constexpr std::size_t kBlock = 64;
    // Bring every tail to a block boundary on its own, so the rest runs block-synchronous.
    for (Tail& m : tails) {
        const std::size_t aligned = std::min(m.stop, (m.from + kBlock - 1) / kBlock * kBlock);
        for (std::size_t i = m.from; i < aligned; ++i) {
            const double y = m.c1 * m.y1 - m.c2 * m.y2;
            m.y2 = m.y1;
            m.y1 = y;
            out[i] += static_cast<float>(m.amp * y);
        }
        m.from = aligned;
    }
    std::erase_if(tails, [](const Tail& m) { return m.from >= m.stop; });
    std::sort(tails.begin(), tails.end(),
              [](const Tail& a, const Tail& b) { return a.from < b.from; });

    constexpr std::size_t kLanes = 8;
    std::vector<std::size_t> active;
    std::size_t next = 0;
    for (std::size_t b = tails.empty() ? out.size() : tails.front().from; b < out.size();
         b += kBlock) {
        std::erase_if(active, [&](std::size_t j) { return tails[j].stop <= b; });
        while (next < tails.size() && tails[next].from <= b)
            active.push_back(next++);
        if (active.empty()) {
            if (next == tails.size()) break;
            continue;
        }
        const std::size_t stop = std::min(out.size(), b + kBlock);
        for (std::size_t g = 0; g < active.size(); g += kLanes) {
            Pair c1[4] = {}, c2[4] = {}, y1[4] = {}, y2[4] = {}, amp[4] = {};
            for (std::size_t l = 0; l < kLanes && g + l < active.size(); ++l) {
                const Tail& m = tails[active[g + l]];
                c1[l / 2][l % 2] = m.c1;
                c2[l / 2][l % 2] = m.c2;
                y1[l / 2][l % 2] = m.y1;
                y2[l / 2][l % 2] = m.y2;
                amp[l / 2][l % 2] = m.amp;
            }
            Pair a0 = c1[0], a1 = c1[1], a2 = c1[2], a3 = c1[3];
            Pair b0 = c2[0], b1 = c2[1], b2 = c2[2], b3 = c2[3];
            Pair p0 = y1[0], p1 = y1[1], p2 = y1[2], p3 = y1[3];
            Pair q0 = y2[0], q1 = y2[1], q2 = y2[2], q3 = y2[3];
            const Pair g0 = amp[0], g1 = amp[1], g2 = amp[2], g3 = amp[3];
            for (std::size_t i = b; i < stop; ++i) {
                const Pair n0 = a0 * p0 - b0 * q0;
                const Pair n1 = a1 * p1 - b1 * q1;
                const Pair n2 = a2 * p2 - b2 * q2;
                const Pair n3 = a3 * p3 - b3 * q3;
                q0 = p0, q1 = p1, q2 = p2, q3 = p3;
                p0 = n0, p1 = n1, p2 = n2, p3 = n3;
                const Pair sum = (g0 * n0 + g1 * n1) + (g2 * n2 + g3 * n3);
                out[i] += static_cast<float>(sum[0] + sum[1]);
            }
            const Pair ys1[4] = {p0, p1, p2, p3}, ys2[4] = {q0, q1, q2, q3};
            for (std::size_t l = 0; l < kLanes && g + l < active.size(); ++l) {
                Tail& m = tails[active[g + l]];
                m.y1 = ys1[l / 2][l % 2];
                m.y2 = ys2[l / 2][l % 2];
            }
        }
    }
    tails.clear();
}

// Mallet or contact force: t/tau * e^(1 - t/tau), scaled to unit area. Its spectrum rolls off
// smoothly at 12 dB/oct above the corner with no notches, so a softer mallet simply means a
// lower corner.
std::vector<float> mallet(int rate, double corner_hz) {
    const double tau = std::max(0.5, rate / (kTwoPi * corner_hz));
    const auto len = static_cast<std::size_t>(std::ceil(tau * 12.0)) + 1;
    std::vector<float> pulse(len);
    double sum = 0.0;
    for (std::size_t n = 0; n < len; ++n) {
        const double v = n / tau * std::exp(1.0 - n / tau);
        pulse[n] = static_cast<float>(v);
        sum += v;
    }
    for (float& v : pulse)
        v = static_cast<float>(v / sum);
    return pulse;
}

// Filtered noise with a short sin^2 attack and an exponential decay.
struct Burst {
    double at = 0.0;
    double gain = 1.0;
    double attack = 0.0005;
    double decay = 0.004;
    double hp_hz = 0.0;  // 0: no high-pass
    double lp_hz = 4000.0;
};

void burst(Track& t, Rng& rng, const Burst& b) {
    const std::size_t start = t.at(b.at);
    const std::size_t attack = std::max<std::size_t>(1, t.samples(b.attack));
    const std::size_t len = attack + t.samples(7.0 * b.decay);
    Biquad hp = Biquad::highpass(t.rate, std::max(b.hp_hz, 10.0), 0.707);
    Biquad lp = Biquad::lowpass(t.rate, b.lp_hz, 0.707);
    const double fall = std::exp(-1.0 / (b.decay * t.rate));
    double env = 1.0;
    for (std::size_t k = 0; k < len && start + k < t.s.size(); ++k) {
        double shape;
        if (k < attack) {
            const double u = std::sin(0.5 * kPi * static_cast<double>(k) / attack);
            shape = u * u;
        } else {
            shape = env;
            env *= fall;
        }
        double x = rng.noise();
        if (b.hp_hz > 0.0) x = hp(x);
        t.s[start + k] += static_cast<float>(b.gain * shape * lp(x));
    }
}

// A struck body: the modes ring from a mallet pulse, plus a dry scuff of contact noise.
struct Strike {
    double at = 0.0;
    double gain = 1.0;
    double corner_hz = 3000.0;
    Glide glide{};
    double grit = 0.0;
    double grit_hz = 3000.0;
    double grit_decay = 0.003;
};

void strike(Track& t, Rng& rng, const Strike& s, const std::vector<Mode>& modes) {
    ring(t, t.at(s.at), mallet(t.rate, s.corner_hz), modes, s.gain, s.glide);
    if (s.grit > 0.0) {
        burst(t, rng,
              {.at = s.at,
               .gain = s.gain * s.grit,
               .attack = 0.0003,
               .decay = s.grit_decay,
               .lp_hz = s.grit_hz});
    }
}

// Scales a shape table (ratio, level, decay) onto a base pitch, detuned a touch per hit so
// repeated knocks never come out identical.
std::vector<Mode> body(Rng& rng, double base_hz, std::initializer_list<Mode> shape,
                       double detune = 0.01, double decay_scale = 1.0) {
    std::vector<Mode> modes;
    modes.reserve(shape.size());
    for (const Mode& m : shape) {
        modes.push_back(
            {base_hz * m.freq * rng.jitter(detune), m.amp * rng.jitter(0.1), m.tau * decay_scale});
    }
    return modes;
}

// Marimba bar: fundamental plus the tuned 4x and ~10x partials, which die much faster.
// Hardness brightens both the partials and the mallet; sustain stretches the ring.
struct Mallets {
    double hardness = 0.8;
    double sustain = 1.0;
};

void marimba(Track& t, Rng& rng, double at, double hz, double vel, const Mallets& m) {
    const double ring_s = std::clamp(0.55 * std::pow(523.25 / hz, 0.65), 0.12, 1.2) * m.sustain;
    const double h = m.hardness;
    const std::vector<Mode> modes{
        {hz, 1.0, ring_s},
        {hz * 4.0 * rng.jitter(0.002), 0.32 * h, std::max(0.02, ring_s / 4.0)},
        {hz * 9.9 * rng.jitter(0.004), 0.12 * h * h, std::max(0.008, ring_s / 10.0)},
        // Untuned bending and twisting modes: gone in a few ms, they are the knock of wood.
        {hz * 2.32 * rng.jitter(0.01), 0.10 * h, 0.012},
        {hz * 6.1 * rng.jitter(0.01), 0.06 * h, 0.006},
    };
    strike(t, rng,
           {.at = at,
            .gain = vel,
            .corner_hz = 1500.0 + 4500.0 * h,
            .grit = 0.10 * h,
            .grit_hz = 2200.0,
            .grit_decay = 0.0025},
           modes);
}

// Glockenspiel bar: the free-bar partials 1 : 2.76 : 5.40 : 8.93, long ringing, hard mallet.
void glock(Track& t, Rng& rng, double at, double hz, double vel) {
    const double ring_s = std::clamp(0.9 * std::sqrt(1568.0 / hz), 0.3, 1.5);
    const std::vector<Mode> modes{
        {hz, 1.0, ring_s},
        {hz * 2.756, 0.22, ring_s / 3.5},
        {hz * 5.404, 0.08, ring_s / 8.0},
        {hz * 8.933, 0.03, ring_s / 14.0},
    };
    strike(t, rng,
           {.at = at,
            .gain = vel,
            .corner_hz = 9000.0,
            .grit = 0.04,
            .grit_hz = 7000.0,
            .grit_decay = 0.0012},
           modes);
}

struct Note {
    double at;
    double midi;
    double vel;
};

// Plays a phrase with a little human looseness in timing and touch.
void play_marimba(Track& t, Rng& rng, std::initializer_list<Note> notes, const Mallets& m) {
    for (const Note& n : notes) {
        const double at = std::max(0.0, n.at + rng.range(-0.002, 0.002));
        marimba(t, rng, at, midi_hz(n.midi), n.vel * rng.jitter(0.05), m);
    }
}

void play_glock(Track& t, Rng& rng, std::initializer_list<Note> notes) {
    for (const Note& n : notes) {
        const double at = std::max(0.0, n.at + rng.range(-0.0015, 0.0015));
        glock(t, rng, at, midi_hz(n.midi), n.vel * rng.jitter(0.05));
    }
}

// Band-passed noise whose centre glides from one frequency to another under a sin^2 swell.
struct Sweep {
    double at = 0.0;
    double len = 0.3;
    double peak = 0.5;  // where the swell tops out, as a fraction of len
    double from_hz = 500.0;
    double to_hz = 2000.0;
    double q = 1.0;
    double gain = 1.0;
};

void whoosh(Track& t, Rng& rng, const Sweep& w) {
    const std::size_t start = t.at(w.at);
    const std::size_t len = t.samples(w.len);
    Biquad band = Biquad::bandpass(t.rate, w.from_hz, w.q);
    Biquad soft = Biquad::lowpass(t.rate, 7000.0, 0.707);
    for (std::size_t k = 0; k < len && start + k < t.s.size(); ++k) {
        const double u = static_cast<double>(k) / len;
        if (k % 32 == 0)
            band.retune_band(t.rate, w.from_hz * std::pow(w.to_hz / w.from_hz, u), w.q);
        const double a = u < w.peak ? std::sin(0.5 * kPi * u / w.peak)
                                    : std::cos(0.5 * kPi * (u - w.peak) / (1.0 - w.peak));
        t.s[start + k] += static_cast<float>(w.gain * a * a * soft(band(rng.noise())));
    }
}

float peak_of(Track& t) {
    // Four running maxima, so the loop is not one long chain of dependent compares.
    const std::vector<float>& s = t.settled();
    float m[4] = {};
    std::size_t i = 0;
    for (; i + 4 <= s.size(); i += 4)
        for (std::size_t l = 0; l < 4; ++l)
            m[l] = std::max(m[l], std::abs(s[i + l]));
    for (; i < s.size(); ++i)
        m[0] = std::max(m[0], std::abs(s[i]));
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

// Adds a separately rendered layer at a chosen peak, so layers balance by ear, not by how hot
// each model happens to come out.
void mix_in(Track& dst, Track& src, double peak) {
    const float p = peak_of(src);
    if (p <= 0.0f) return;
    const auto g = static_cast<float>(peak / p);
    const std::size_t n = std::min(dst.s.size(), src.s.size());
    for (std::size_t i = 0; i < n; ++i)
        dst.s[i] += g * src.s[i];
}

// A small wood-panelled room: four damped combs into two allpasses, mixed in quietly. It gives
// the mallet phrases air without smearing them.
void room(Track& t, double wet, double decay_s = 0.5) {
    // All lines share one write position; power-of-two buffers make the wrap a mask.
    constexpr std::size_t kSize = 8192;
    constexpr std::size_t kMask = kSize - 1;
    const double rate = t.rate;
    const auto taps = [&](double ms) {
        return std::clamp<std::size_t>(static_cast<std::size_t>(ms / 1000.0 * rate), 1, kSize - 1);
    };
    const std::size_t d0 = taps(17.3), d1 = taps(19.7), d2 = taps(22.1), d3 = taps(24.3);
    const std::size_t e0 = taps(5.1), e1 = taps(1.7);
    const auto fb = [&](std::size_t d) {
        return static_cast<float>(std::pow(10.0, -3.0 * static_cast<double>(d) / rate / decay_s));
    };
    const float f0 = fb(d0), f1 = fb(d1), f2 = fb(d2), f3 = fb(d3);
    std::vector<float> lines(6 * kSize, 0.0f);
    float* const c0 = lines.data();
    float* const c1 = c0 + kSize;
    float* const c2 = c1 + kSize;
    float* const c3 = c2 + kSize;
    float* const a0 = c3 + kSize;
    float* const a1 = a0 + kSize;
    constexpr float kDamp = 0.3f;
    float l0 = 0.0f, l1 = 0.0f, l2 = 0.0f, l3 = 0.0f;
    const auto mix = static_cast<float>(wet);
    std::vector<float>& s = t.settled();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t w = i & kMask;
        const float in = s[i];
        const float o0 = c0[(i - d0) & kMask], o1 = c1[(i - d1) & kMask];
        const float o2 = c2[(i - d2) & kMask], o3 = c3[(i - d3) & kMask];
        l0 = o0 * (1.0f - kDamp) + l0 * kDamp;
        l1 = o1 * (1.0f - kDamp) + l1 * kDamp;
        l2 = o2 * (1.0f - kDamp) + l2 * kDamp;
        l3 = o3 * (1.0f - kDamp) + l3 * kDamp;
        c0[w] = in + l0 * f0;
        c1[w] = in + l1 * f1;
        c2[w] = in + l2 * f2;
        c3[w] = in + l3 * f3;
        float acc = 0.25f * ((o0 + o1) + (o2 + o3));
        float out = a0[(i - e0) & kMask] - 0.5f * acc;
        a0[w] = acc + 0.5f * out;
        acc = out;
        out = a1[(i - e1) & kMask] - 0.5f * acc;
        a1[w] = acc + 0.5f * out;
        s[i] = in + mix * out;
    }
}

struct Finish {
    double peak_db = -3.0;
    double fade_out = 0.005;
};

// Trims the tail once it has fallen 60 dB, fades both ends and normalises to the target peak.
eng::SoundClip finish(Track& t, Finish f = {}) {
    std::vector<float>& s = t.settled();
    const float loudest = peak_of(t);
    const auto floor = static_cast<float>(loudest * db(-60.0));
    std::size_t end = s.size();
    while (end > 0 && std::abs(s[end - 1]) <= floor)
        --end;
    const std::size_t fade_in = std::max<std::size_t>(1, t.samples(kFadeIn));
    const std::size_t fade_out = std::max<std::size_t>(1, t.samples(f.fade_out));
    s.resize(std::min(s.size(), std::max(end, fade_in + fade_out)));
    const std::size_t n = s.size();
    // Smoothstep ramps: zero slope at both ends, like a raised cosine, without a cos per sample.
    const auto ramp = [](std::size_t i, std::size_t len) {
        const float u = static_cast<float>(i) / static_cast<float>(len);
        return u * u * (3.0f - 2.0f * u);
    };
    for (std::size_t i = 0; i < std::min(fade_in, n); ++i)
        s[i] *= ramp(i, fade_in);
    for (std::size_t i = 0; i < std::min(fade_out, n); ++i)
        s[n - 1 - i] *= ramp(i, fade_out);

    eng::SoundClip clip;
    clip.sample_rate = t.rate;
    clip.samples.resize(n);
    const float p = peak_of(t);
    const double gain = p > 0.0f ? db(f.peak_db) * 32767.0 / p : 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Offset to positive so truncation rounds to nearest without a branch per sample.
        const double v = std::clamp(s[i] * gain, -32767.0, 32767.0) + 32768.5;
        clip.samples[i] = static_cast<std::int16_t>(static_cast<int>(v) - 32768);
    }
    return clip;
}

// ---- The clips ----------------------------------------------------------------------------

eng::SoundClip button(int rate) {
    Rng rng(0x7E55A0001);
    Track t(rate, 0.085);
    auto modes = body(rng, 1250.0,
                      {{1.00, 1.00, 0.011},
                       {1.58, 0.55, 0.008},
                       {2.43, 0.45, 0.006},
                       {3.21, 0.25, 0.0045},
                       {4.40, 0.12, 0.003}});
    modes.push_back({430.0, 0.35, 0.010});  // the panel the button sits in
    strike(t, rng,
           {.corner_hz = 5000.0,
            .glide = {0.03, 0.004},
            .grit = 0.5,
            .grit_hz = 5000.0,
            .grit_decay = 0.0012},
           modes);
    return finish(t, {.fade_out = 0.015});
}

eng::SoundClip block_appear(int rate) {
    Rng rng(0x7E55A0002);
    Track t(rate, 0.32);
    Track air(rate, 0.32);
    whoosh(air, rng,
           {.len = 0.30, .peak = 0.42, .from_hz = 450.0, .to_hz = 1700.0, .q = 0.8, .gain = 1.0});
    Track clatter(rate, 0.32);
    // Friction chatter while the pieces slide, then three of them settling in turn.
    for (int i = 0; i < 9; ++i) {
        const double at = 0.03 + 0.19 * (i + rng.unit()) / 9.0;
        auto modes = body(rng, rng.range(1900.0, 2800.0),
                          {{1.0, 1.0, 0.006}, {1.47, 0.6, 0.004}, {2.3, 0.35, 0.003}}, 0.02);
        strike(clatter, rng, {.at = at, .gain = 0.15 + 0.25 * i / 9.0, .corner_hz = 4000.0}, modes);
    }
    for (int piece = 0; piece < 3; ++piece) {
        const double at = 0.12 + 0.05 * piece + rng.range(-0.006, 0.006);
        auto land =
            body(rng, rng.range(620.0, 760.0),
                 {{1.0, 1.0, 0.014}, {1.62, 0.6, 0.010}, {2.55, 0.45, 0.007}, {3.7, 0.25, 0.004}});
        strike(clatter, rng,
               {.at = at, .gain = 0.9, .corner_hz = 2500.0, .grit = 0.2, .grit_hz = 3000.0}, land);
        auto tick =
            body(rng, rng.range(1700.0, 2300.0), {{1.0, 1.0, 0.006}, {1.5, 0.5, 0.004}}, 0.02);
        strike(clatter, rng, {.at = at + rng.range(0.006, 0.012), .gain = 0.3, .corner_hz = 4000.0},
               tick);
    }
    mix_in(t, air, 0.45);
    mix_in(t, clatter, 1.0);
    return finish(t, {.fade_out = 0.03});
}

eng::SoundClip block_lay(int rate) {
    Rng rng(0x7E55A0003);
    Track t(rate, 0.17);
    const auto knock = body(rng, 185.0,
                            {{1.00, 1.00, 0.034},
                             {1.69, 0.55, 0.026},
                             {2.54, 0.70, 0.022},
                             {3.81, 0.45, 0.015},
                             {5.62, 0.30, 0.010},
                             {8.27, 0.16, 0.007},
                             {12.4, 0.08, 0.0045}},
                            0.005);
    strike(t, rng,
           {.corner_hz = 1800.0,
            .glide = {0.05, 0.012},
            .grit = 0.35,
            .grit_hz = 3000.0,
            .grit_decay = 0.004},
           knock);
    // Weight: the board's low thump under the knock.
    ring(t, t.at(0.0), mallet(rate, 400.0), {{92.0, 0.5, 0.022}}, 1.0, {0.08, 0.015});
    // The piece rocks once on its edge before it sits.
    const auto edge = body(rng, 610.0, {{1.0, 1.0, 0.012}, {1.55, 0.6, 0.008}, {2.3, 0.4, 0.005}});
    strike(t, rng, {.at = 0.011, .gain = db(-16.0), .corner_hz = 3000.0}, edge);
    return finish(t, {.fade_out = 0.03});
}

eng::SoundClip block_remove(int rate) {
    Rng rng(0x7E55A0004);
    Track t(rate, 0.38);
    Track rattle(rate, 0.38);
    // The cleared blocks clack off one by one, faster and brighter as the sweep runs.
    double at = 0.0;
    constexpr int kClicks = 16;
    for (int i = 0; i < kClicks; ++i) {
        const double u = static_cast<double>(i) / (kClicks - 1);
        const double base = 900.0 * std::pow(2.2, u) * rng.jitter(0.07);
        const double level = (0.6 + 0.4 * std::sin(kPi * std::min(1.0, u * 1.4))) * rng.jitter(0.1);
        const double decay = std::sqrt(1000.0 / base);
        auto modes =
            body(rng, base,
                 {{1.0, 1.0, 0.014}, {1.52, 0.6, 0.009}, {2.28, 0.4, 0.006}, {3.1, 0.2, 0.004}},
                 0.01, decay);
        strike(rattle, rng,
               {.at = at,
                .gain = level,
                .corner_hz = 5000.0,
                .grit = 0.25,
                .grit_hz = 6000.0,
                .grit_decay = 0.001},
               modes);
        // Its neighbour knocks against it a moment later.
        auto partner = body(rng, base * 1.31, {{1.0, 1.0, 0.008}, {1.6, 0.5, 0.005}}, 0.02, decay);
        strike(rattle, rng,
               {.at = at + rng.range(0.005, 0.009), .gain = level * db(-8.0), .corner_hz = 5000.0},
               partner);
        at += (0.022 - 0.008 * u) * rng.jitter(0.2);
    }
    Track air(rate, 0.38);
    whoosh(air, rng,
           {.len = 0.34, .peak = 0.55, .from_hz = 1200.0, .to_hz = 6000.0, .q = 1.4, .gain = 1.0});
    mix_in(t, rattle, 1.0);
    mix_in(t, air, 0.22);
    room(t, 0.08, 0.3);
    return finish(t, {.fade_out = 0.04});
}

// Line-clear rewards: each level higher, longer, richer and harder-mallet than the last.
eng::SoundClip remove_effect(int rate, int level) {
    Rng rng(0x7E55A0100 + static_cast<std::uint64_t>(level));
    const double lengths[5] = {0.45, 0.6, 0.75, 0.95, 1.2};
    const double length = lengths[level - 1];
    Track t(rate, length);
    const Mallets m{.hardness = 0.6 + 0.1 * level, .sustain = 0.5 + 0.1 * level};
    switch (level) {
        case 1:
            play_marimba(t, rng, {{0.0, 72, 0.8}, {0.06, 76, 0.85}, {0.12, 79, 1.0}}, m);
            break;
        case 2:
            play_marimba(t, rng,
                         {{0.0, 76, 0.8}, {0.055, 79, 0.85}, {0.11, 84, 1.0}, {0.11, 72, 0.45}}, m);
            break;
        case 3:
            play_marimba(t, rng,
                         {{0.0, 60, 0.5},
                          {0.0, 79, 0.75},
                          {0.05, 84, 0.8},
                          {0.10, 88, 0.9},
                          {0.15, 91, 1.0},
                          {0.15, 72, 0.45},
                          {0.15, 76, 0.4}},
                         m);
            break;
        case 4:
            play_marimba(t, rng,
                         {{0.0, 60, 0.55},
                          {0.0, 72, 0.7},
                          {0.045, 76, 0.72},
                          {0.09, 79, 0.76},
                          {0.135, 84, 0.8},
                          {0.18, 88, 0.85},
                          {0.225, 91, 0.9},
                          {0.27, 96, 1.0},
                          {0.27, 91, 0.55},
                          {0.27, 88, 0.5},
                          {0.27, 48, 0.55}},
                         m);
            play_glock(t, rng, {{0.27, 96, 0.35}});
            break;
        default: {
            // The big one: a pentatonic run up two octaves, a full chord, then a roll.
            const double run[] = {72, 74, 76, 79, 81, 84, 86, 88, 91, 93, 96};
            double at = 0.0;
            for (double note : run) {
                marimba(t, rng, at, midi_hz(note),
                        (0.65 + 0.03 * (note - 72) / 2.0) * rng.jitter(0.05), m);
                at += 0.032;
            }
            const double chord = 0.36;
            play_marimba(t, rng,
                         {{chord, 84, 0.6},
                          {chord, 88, 0.6},
                          {chord, 91, 0.7},
                          {chord, 96, 1.0},
                          {chord, 60, 0.6},
                          {chord, 48, 0.6}},
                         m);
            play_glock(t, rng,
                       {{chord, 96, 0.35}, {chord + 0.04, 100, 0.3}, {chord + 0.08, 103, 0.3}});
            for (int i = 0; i < 8; ++i) {
                const double roll = chord + 0.045 * (i + 1);
                const double vel = 0.5 - 0.045 * i;
                marimba(t, rng, roll, midi_hz(i % 2 ? 91 : 96), vel * rng.jitter(0.06), m);
            }
            break;
        }
    }
    room(t, 0.1 + 0.02 * level);
    return finish(t, {.fade_out = 0.1 + 0.03 * level});
}

eng::SoundClip score_tick(int rate) {
    Rng rng(0x7E55A0005);
    Track t(rate, 0.026);
    const auto modes =
        body(rng, 2100.0, {{0.67, 0.35, 0.005}, {1.0, 1.0, 0.004}, {1.57, 0.4, 0.0025}}, 0.0);
    strike(t, rng, {.corner_hz = 2500.0}, modes);
    // Played in rapid bursts that overlap: kept well below the other clips.
    return finish(t, {.peak_db = -9.0, .fade_out = 0.008});
}

eng::SoundClip game_over(int rate) {
    Rng rng(0x7E55A0006);
    Track t(rate, 1.3);
    // Soft mallets falling down an A minor arpeggio, easing off, resting on an open low fifth.
    // Leaps rather than steps, so the ringing bars never beat against each other.
    play_marimba(t, rng,
                 {{0.00, 76, 0.8},
                  {0.16, 72, 0.72},
                  {0.33, 69, 0.68},
                  {0.52, 64, 0.66},
                  {0.74, 57, 0.62},
                  {0.74, 64, 0.4}},
                 {.hardness = 0.45, .sustain = 0.8});
    room(t, 0.15, 0.6);
    return finish(t, {.fade_out = 0.3});
}

eng::SoundClip new_record(int rate) {
    Rng rng(0x7E55A0007);
    Track t(rate, 1.25);
    const Mallets bright{.hardness = 1.0, .sustain = 1.0};
    play_marimba(t, rng,
                 {{0.00, 72, 0.7},
                  {0.05, 76, 0.74},
                  {0.10, 79, 0.78},
                  {0.15, 84, 0.82},
                  {0.20, 88, 0.86},
                  {0.25, 91, 0.9},
                  {0.30, 96, 1.0},
                  {0.30, 84, 0.5},
                  {0.30, 88, 0.5},
                  {0.30, 91, 0.5},
                  {0.30, 60, 0.5}},
                 bright);
    play_glock(t, rng, {{0.30, 96, 0.4}, {0.36, 100, 0.35}, {0.42, 103, 0.35}, {0.48, 108, 0.3}});
    room(t, 0.15, 0.6);
    return finish(t, {.fade_out = 0.3});
}

eng::SoundClip new_mark_sparkle(int rate) {
    Rng rng(0x7E55A0008);
    Track t(rate, 0.6);
    play_glock(
        t, rng,
        {{0.0, 91, 0.6}, {0.035, 96, 0.7}, {0.07, 100, 0.8}, {0.105, 103, 0.85}, {0.14, 108, 0.7}});
    play_marimba(t, rng, {{0.0, 84, 0.5}}, {.hardness = 0.7, .sustain = 0.8});
    room(t, 0.18, 0.5);
    return finish(t, {.fade_out = 0.15});
}

eng::SoundClip new_mark_stamp(int rate) {
    Rng rng(0x7E55A0009);
    Track t(rate, 0.6);
    const auto thock = body(rng, 150.0,
                            {{1.0, 1.0, 0.040},
                             {2.2, 0.7, 0.028},
                             {3.73, 0.55, 0.020},
                             {5.93, 0.35, 0.013},
                             {9.13, 0.2, 0.008}},
                            0.005);
    strike(t, rng,
           {.corner_hz = 1200.0,
            .glide = {0.08, 0.008},
            .grit = 0.4,
            .grit_hz = 1500.0,
            .grit_decay = 0.006},
           thock);
    ring(t, t.at(0.0), mallet(rate, 300.0), {{75.0, 0.6, 0.025}}, 1.0, {0.1, 0.012});
    Track chime(rate, 0.6);
    play_glock(chime, rng, {{0.07, 96, 0.55}, {0.07, 103, 0.45}, {0.11, 100, 0.35}});
    mix_in(t, chime, peak_of(t) * 0.55);
    room(t, 0.12, 0.5);
    return finish(t, {.fade_out = 0.15});
}

eng::SoundClip popup_small(int rate) {
    Rng rng(0x7E55A000A);
    Track t(rate, 0.12);
    // A bubble-like bloop: the pitch rises into place as the pop opens.
    ring(t, t.at(0.0), mallet(rate, 1500.0), {{700.0, 1.0, 0.015}, {1610.0, 0.15, 0.007}}, 1.0,
         {-0.55, 0.010});
    burst(t, rng, {.gain = 0.15, .attack = 0.001, .decay = 0.008, .lp_hz = 700.0});
    return finish(t, {.fade_out = 0.025});
}

eng::SoundClip wood_panel(int rate) {
    Rng rng(0x7E55A000B);
    Track t(rate, 0.6);
    constexpr double kSlide = 0.36;
    // Stick-slip friction: grains of noise that come slower as the panel loses speed.
    const std::size_t len = static_cast<std::size_t>(kSlide * rate);
    std::vector<float> drive(len);
    Biquad lp = Biquad::lowpass(rate, 2500.0, 0.707);
    Biquad hp = Biquad::highpass(rate, 120.0, 0.707);
    const double grain_fall = std::exp(-1.0 / (0.0025 * rate));
    double grain = 0.0;
    std::size_t next = 0;
    for (std::size_t k = 0; k < len; ++k) {
        const double u = static_cast<double>(k) / len;
        if (k >= next) {
            grain += rng.range(0.35, 1.0);
            next = k + static_cast<std::size_t>((0.004 + 0.006 * u) * rng.jitter(0.3) * rate);
        }
        grain *= grain_fall;
        const double in = std::min(1.0, u / 0.14);
        const double out = std::min(1.0, (1.0 - u) / 0.08);
        const double env = std::sin(0.5 * kPi * in) * std::sin(0.5 * kPi * in) *
                           std::sin(0.5 * kPi * out) * (1.0 - 0.4 * u);
        drive[k] = static_cast<float>(lp(hp(rng.noise())) * grain * env);
    }
    Track scrape(rate, 0.6);
    ring(scrape, scrape.at(0.0), drive,
         body(rng, 110.0,
              {{1.0, 0.8, 0.040},
               {1.65, 1.0, 0.035},
               {2.41, 0.8, 0.030},
               {3.73, 0.7, 0.025},
               {5.36, 0.5, 0.018},
               {7.55, 0.35, 0.014},
               {10.7, 0.25, 0.010},
               {15.5, 0.12, 0.007}}),
         1.0);
    // A little of the bare surface rub on top of the panel's resonance.
    Track rub(rate, 0.6);
    Biquad band = Biquad::bandpass(rate, 900.0, 0.6);
    for (std::size_t k = 0; k < len; ++k)
        rub.s[rub.at(0.0) + k] = static_cast<float>(band(drive[k]));
    mix_in(scrape, rub, peak_of(scrape) * 0.3);

    Track thunk(rate, 0.6);
    const auto heavy = body(rng, 78.0,
                            {{1.0, 1.0, 0.055},
                             {1.68, 0.8, 0.045},
                             {2.63, 0.75, 0.036},
                             {4.08, 0.6, 0.028},
                             {6.09, 0.45, 0.020},
                             {8.97, 0.3, 0.013},
                             {13.5, 0.16, 0.008}},
                            0.005);
    strike(thunk, rng,
           {.at = kSlide,
            .corner_hz = 900.0,
            .glide = {0.06, 0.015},
            .grit = 0.3,
            .grit_hz = 1200.0,
            .grit_decay = 0.008},
           heavy);
    ring(thunk, thunk.at(kSlide), mallet(rate, 250.0), {{55.0, 0.6, 0.035}}, 1.0, {0.1, 0.02});
    mix_in(t, scrape, 0.45);
    mix_in(t, thunk, 1.0);
    room(t, 0.06, 0.35);
    return finish(t, {.fade_out = 0.06});
}

eng::SoundClip wood_plate(int rate) {
    Rng rng(0x7E55A000C);
    Track t(rate, 0.22);
    const std::initializer_list<Mode> plate{{1.0, 1.0, 0.030},   {1.73, 0.7, 0.024},
                                            {2.62, 0.65, 0.018}, {3.96, 0.45, 0.012},
                                            {5.92, 0.28, 0.008}, {8.75, 0.14, 0.005}};
    strike(t, rng, {.corner_hz = 2000.0, .glide = {0.04, 0.010}, .grit = 0.3, .grit_hz = 3500.0},
           body(rng, 240.0, plate, 0.005));
    // Two small bounces as it settles; the low modes barely wake on those.
    strike(t, rng, {.at = 0.032, .gain = db(-10.0), .corner_hz = 2500.0, .grit = 0.2},
           body(rng, 240.0, plate, 0.01, 0.7));
    strike(t, rng, {.at = 0.053, .gain = db(-20.0), .corner_hz = 3000.0},
           body(rng, 240.0, plate, 0.01, 0.5));
    return finish(t, {.fade_out = 0.04});
}

eng::SoundClip leather(int rate) {
    Rng rng(0x7E55A000D);
    Track t(rate, 0.26);
    Track thud(rate, 0.26);
    ring(thud, thud.at(0.0), mallet(rate, 350.0),
         {{105.0, 1.0, 0.028}, {170.0, 0.6, 0.020}, {260.0, 0.35, 0.012}}, 1.0, {0.1, 0.01});
    Track flap(rate, 0.26);
    // The slap, then the loose end flapping down twice.
    burst(flap, rng,
          {.gain = 0.5, .attack = 0.0004, .decay = 0.003, .hp_hz = 2000.0, .lp_hz = 8000.0});
    burst(flap, rng,
          {.gain = 1.0, .attack = 0.0015, .decay = 0.018, .hp_hz = 500.0, .lp_hz = 3000.0});
    burst(flap, rng,
          {.at = 0.055,
           .gain = 0.35,
           .attack = 0.002,
           .decay = 0.014,
           .hp_hz = 700.0,
           .lp_hz = 3500.0});
    burst(flap, rng,
          {.at = 0.11,
           .gain = 0.15,
           .attack = 0.002,
           .decay = 0.012,
           .hp_hz = 800.0,
           .lp_hz = 3500.0});
    mix_in(t, thud, 1.0);
    mix_in(t, flap, 0.6);
    return finish(t, {.fade_out = 0.05});
}

}  // namespace

eng::SoundClip synthesize_clip(const ClipRecipe& row, int r) {
    switch (row.recipe) {
        case SoundRecipe::button:
            return button(r);
        case SoundRecipe::block_appear:
            return block_appear(r);
        case SoundRecipe::block_lay:
            return block_lay(r);
        case SoundRecipe::block_remove:
            return block_remove(r);
        case SoundRecipe::remove_effect:
            return remove_effect(r, row.level);
        case SoundRecipe::score_tick:
            return score_tick(r);
        case SoundRecipe::game_over:
            return game_over(r);
        case SoundRecipe::new_record:
            return new_record(r);
        case SoundRecipe::new_mark_sparkle:
            return new_mark_sparkle(r);
        case SoundRecipe::new_mark_stamp:
            return new_mark_stamp(r);
        case SoundRecipe::popup_small:
            return popup_small(r);
        case SoundRecipe::wood_panel:
            return wood_panel(r);
        case SoundRecipe::wood_plate:
            return wood_plate(r);
        case SoundRecipe::leather:
            return leather(r);
    }
    return {};
}

int usable_sample_rate(int sample_rate) {
    if (sample_rate >= 8000 && sample_rate <= 192000) return sample_rate;
    eng::log_warning("sound synth: sample rate " + std::to_string(sample_rate) +
                     " Hz is out of range, using 44100 Hz");
    return 44100;
}

}  // namespace tess
