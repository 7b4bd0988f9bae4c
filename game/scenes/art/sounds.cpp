// Sounds synthesised from tones and noise: dice rattle, pawn steps, capture, home, win fanfare,
// turn chimes, the timer's warning, buttons, the safe-house sparkle and a player leaving.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/scenes/art/catalogue.h"

namespace zx::art {

namespace {

constexpr float kTau = 6.2831853f;

// A mono buffer of float samples into which tones and noise are added. Overlapping voices simply
// sum and may pass 1, because the level is brought into range only once, in writeTo().
struct Mix {
  int rate;
  std::vector<float> buf;
  Mix(int r, size_t n) : rate(r), buf(n, 0.f) {}
  // A tone gliding from f0 to f1, with a fast attack and an exponential decay.
  void tone(float start, float length, float f0, float f1, float gain, float decay,
            float harmonics = 0.3f) {
    // Seconds become sample positions. The loop also stops at the buffer's end, so a voice that
    // runs past the sound's length is cut off there.
    const size_t s0 = static_cast<size_t>(start * rate), n = static_cast<size_t>(length * rate);
    float phase = 0;
    for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
      const float t = static_cast<float>(i) / rate, u = t / length;
      const float f = f0 + (f1 - f0) * u;
      // The phase is summed step by step because the frequency changes; computing sin(kTau * f *
      // t) from the current f would bend the glide beyond f1.
      phase += kTau * f / rate;
      // The attack reaches full level after 1/400 second, which avoids a click at the start.
      const float env = std::min(1.f, t * 400) * std::exp(-decay * t);
      buf[s0 + i] += gain * env *
                     (std::sin(phase) + harmonics * std::sin(2 * phase) +
                      harmonics * 0.4f * std::sin(3 * phase));
    }
  }
  // A burst of filtered noise: clicks, rattles, thuds.
  void noise(float start, float length, float gain, float decay, float smooth, uint32_t seed) {
    const size_t s0 = static_cast<size_t>(start * rate), n = static_cast<size_t>(length * rate);
    float lp = 0;
    for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
      // The unsigned arithmetic wraps by design, and a given seed repeats the same noise each
      // time.
      seed = seed * 1664525u + 1013904223u;
      const float white = ((seed >> 9) / 4194304.f) * 2 - 1;
      // A one-pole low-pass filter: a smooth near 1 lets the noise through almost unchanged, a
      // small one makes it duller.
      lp += (white - lp) * smooth;
      const float t = static_cast<float>(i) / rate;
      buf[s0 + i] += gain * lp * std::exp(-decay * t);
    }
  }
  void writeTo(std::vector<int16_t>& out) const {
    // Starting above 0 keeps the division below valid for a silent buffer.
    float peak = 0.01f;
    for (float v : buf) peak = std::max(peak, std::fabs(v));
    // Loud mixes are scaled down to 0.85, quiet ones are left alone: a peak of 1.7 gives 0.5, a
    // peak of 0.4 gives 1.
    const float k = std::min(1.f, 0.85f / peak);
    out.resize(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) {
      // Fades the last samples so that a cut tail does not click. Adding 64 to i, rather than
      // subtracting it from the size, avoids unsigned wrap-around in buffers shorter than 64.
      const float fade = i + 64 > buf.size() ? (buf.size() - i) / 64.f : 1.f;
      out[i] = static_cast<int16_t>(std::clamp(buf[i] * k * fade, -1.f, 1.f) * 32000);
    }
  }
};

// The length comes from out.size(), so out must arrive already sized; seconds is only stored in
// the spec.
SoundSpec make(float seconds, void (*fn)(Mix&)) {
  return {seconds, [fn](int rate, std::vector<int16_t>& out) {
            Mix m(rate, out.size());
            fn(m);
            m.writeTo(out);
          }};
}

void diceRoll(Mix& m) {
  const float hits[] = {0.0f, 0.07f, 0.12f, 0.2f, 0.26f, 0.31f, 0.4f, 0.47f, 0.55f};
  uint32_t seed = 7;
  for (float t : hits) {
    // Moving the seed on gives every hit its own noise.
    m.noise(t, 0.05f, 0.8f, 90, 0.55f, seed += 977);
    m.tone(t, 0.04f, 1900 + t * 800, 1500, 0.18f, 120, 0.1f);
  }
}
void pawnStep(Mix& m) {
  m.tone(0, 0.09f, 620, 420, 0.6f, 45, 0.2f);
  m.noise(0, 0.02f, 0.35f, 200, 0.6f, 3);
}
void capture(Mix& m) {
  m.tone(0, 0.35f, 900, 180, 0.55f, 7, 0.5f);
  m.noise(0.02f, 0.25f, 0.5f, 14, 0.12f, 11);
  m.tone(0.28f, 0.2f, 140, 90, 0.6f, 14, 0.2f);
}
void home(Mix& m) {
  const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  for (int i = 0; i < 4; ++i) m.tone(i * 0.08f, 0.45f, notes[i], notes[i], 0.35f, 7, 0.25f);
}
void win(Mix& m) {
  const float notes[] = {392, 523.25f, 659.25f, 783.99f, 659.25f, 783.99f, 1046.5f};
  const float at[] = {0, 0.14f, 0.28f, 0.42f, 0.62f, 0.76f, 0.92f};
  for (int i = 0; i < 7; ++i)
    m.tone(at[i], i == 6 ? 0.9f : 0.3f, notes[i], notes[i], 0.32f, i == 6 ? 3.f : 9.f, 0.45f);
  // These two join the last melody note at 0.92 to form a closing chord.
  m.tone(0.92f, 0.9f, 523.25f, 523.25f, 0.2f, 3, 0.3f);
  m.tone(0.92f, 0.9f, 659.25f, 659.25f, 0.2f, 3, 0.3f);
}
void turn(Mix& m) {
  m.tone(0, 0.3f, 880, 880, 0.4f, 10, 0.2f);
  m.tone(0.11f, 0.4f, 1318.5f, 1318.5f, 0.4f, 8, 0.2f);
}
void opponentTurn(Mix& m) { m.tone(0, 0.3f, 660, 660, 0.3f, 12, 0.15f); }
void warning(Mix& m) {
  m.tone(0, 0.08f, 1000, 1000, 0.45f, 30, 0.6f);
  m.tone(0.16f, 0.08f, 800, 800, 0.45f, 30, 0.6f);
}
void button(Mix& m) {
  m.tone(0, 0.06f, 1500, 900, 0.5f, 60, 0.1f);
  m.noise(0, 0.01f, 0.2f, 400, 0.8f, 5);
}
void safeHouse(Mix& m) {
  const float notes[] = {1568, 2093, 2637};
  for (int i = 0; i < 3; ++i) m.tone(i * 0.05f, 0.35f, notes[i], notes[i], 0.25f, 10, 0.05f);
}
void playerLeft(Mix& m) {
  m.tone(0, 0.25f, 660, 660, 0.35f, 9, 0.2f);
  m.tone(0.18f, 0.4f, 440, 415, 0.35f, 6, 0.2f);
}

}  // namespace

void addSounds(SoundBook& book) {
  book["dice_roll"] = make(0.65f, diceRoll);
  book["dice"] = book["dice_roll"];
  book["pawn_step"] = make(0.12f, pawnStep);
  book["step"] = book["pawn_step"];
  book["capture"] = make(0.55f, capture);
  book["home"] = make(0.8f, home);
  book["win"] = make(1.9f, win);
  book["turn"] = make(0.55f, turn);
  book["opponent_turn"] = make(0.35f, opponentTurn);
  book["warning"] = make(0.3f, warning);
  book["button"] = make(0.08f, button);
  book["safe_house"] = make(0.5f, safeHouse);
  book["player_left"] = make(0.65f, playerLeft);
}

}  // namespace zx::art
