/*
 * Plays clips through the browser, uploading each one the first time it is played once audio is
 * ready. Both play calls go through start, which applies the master volume at that moment, so
 * later changes leave playing clips alone.
 */
#include "engine/web/web_audio.h"

#include "engine/web/js_bridge.h"

namespace zx::web {

int WebAudio::start(const SoundRef& clip, float volume) {
  if (!clip || !zxw_audio_ready()) return 0;
  // The id is used up only if the clip is new; the stored reference keeps its address from being
  // reused.
  auto [it, added] = uploaded_.try_emplace(clip.get(), nextId_, clip);
  if (added) {
    ++nextId_;
    const auto& samples = clip->samples();
    zxw_upload_sound(it->second.first, samples.data(), static_cast<int>(samples.size()),
                     clip->sampleRate());
  }
  return zxw_play_sound(it->second.first, volume * master_);
}

void WebAudio::play(const SoundRef& clip, float volume) { start(clip, volume); }

SoundHandle WebAudio::playStoppable(const SoundRef& clip, float volume) {
  const int handle = start(clip, volume);
  return SoundHandle([handle] {
    if (handle) zxw_stop_sound(handle);
  });
}

}  // namespace zx::web
