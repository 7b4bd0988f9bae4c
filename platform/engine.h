#pragma once
// The engine as the game sees it: scene objects and components, widgets, screens, time,
// scheduled calls, tweens, 2D trigger areas, sound, random numbers, preferences and the
// device's system calls. engine/ implements it (headless and SDL2 backends); game code
// includes only this header for all of that.
//
// Coordinates: reference pixels of a 1080 x 1920 portrait canvas, origin at the centre,
// x to the right, y up. An object's position is its centre in its parent's space.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace zx {

class Device;
class SceneObject;

// ---------------------------------------------------------------------------------------------
// Plain values

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float k) const { return {x * k, y * k}; }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const;
};
float distance(Vec2 a, Vec2 b);

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color rgb(uint32_t hex, float alpha = 1) {
    return {((hex >> 16) & 0xff) / 255.f, ((hex >> 8) & 0xff) / 255.f, (hex & 0xff) / 255.f, alpha};
  }
};

// A picture: pixels in RGBA8888 (one uint32_t per pixel, 0xRRGGBBAA). Pictures made in code
// are painted lazily, on the first pixels() call, so a headless device never pays for art.
class Picture {
 public:
  using Painter = std::function<void(int width, int height, std::vector<uint32_t>& rgba)>;
  Picture(std::string name, int width, int height, Painter painter)
      : name_(std::move(name)), width_(width), height_(height), painter_(std::move(painter)) {}
  Picture(std::string name, int width, int height, std::vector<uint32_t> rgba)
      : name_(std::move(name)), width_(width), height_(height), pixels_(std::move(rgba)) {}
  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint32_t>& pixels() const {
    if (painter_) {
      pixels_.assign(static_cast<size_t>(width_) * height_, 0u);
      auto painter = std::move(painter_);
      painter_ = nullptr;
      painter(width_, height_, pixels_);
    }
    return pixels_;
  }

 private:
  std::string name_;
  int width_, height_;
  mutable Painter painter_;
  mutable std::vector<uint32_t> pixels_;
};
using PictureRef = std::shared_ptr<const Picture>;

// A sound: mono 16-bit samples, synthesised lazily like pictures.
class SoundClip {
 public:
  using Synth = std::function<void(int sampleRate, std::vector<int16_t>& samples)>;
  SoundClip(std::string name, float seconds, Synth synth, int sampleRate = 44100)
      : name_(std::move(name)), seconds_(seconds), sampleRate_(sampleRate), synth_(std::move(synth)) {}
  const std::string& name() const { return name_; }
  float length() const { return seconds_; }
  int sampleRate() const { return sampleRate_; }
  const std::vector<int16_t>& samples() const {
    if (synth_) {
      auto synth = std::move(synth_);
      synth_ = nullptr;
      samples_.assign(static_cast<size_t>(seconds_ * sampleRate_), 0);
      synth(sampleRate_, samples_);
    }
    return samples_;
  }

 private:
  std::string name_;
  float seconds_;
  int sampleRate_;
  mutable Synth synth_;
  mutable std::vector<int16_t> samples_;
};
using SoundRef = std::shared_ptr<const SoundClip>;

// A pending timed call; cancel() is safe at any time, also after it ran.
class CallHandle {
 public:
  struct State {
    bool cancelled = false, done = false;
  };
  CallHandle() = default;
  explicit CallHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
  void cancel() {
    if (state_) state_->cancelled = true;
  }
  bool pending() const { return state_ && !state_->cancelled && !state_->done; }

 private:
  std::shared_ptr<State> state_;
};

// ---------------------------------------------------------------------------------------------
// Components: behaviour attached to a scene object.
//
// Hooks, each called by the engine at most once per phase and in this order:
//   onCreate   when the component is added to an object active in the hierarchy, otherwise when
//              the object first becomes active;
//   onEnable   after onCreate, and whenever object and component become active again;
//   onStart    once, at the first frame update after onEnable, before the first onUpdate;
//   onUpdate   every frame while active and enabled, with the scaled frame time;
//   onDisable  when the object or the component stops being active;
//   onDestroy  once, when the object or the component is destroyed (after onDisable).
class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject& object() const { return *object_; }
  Device& device() const;
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  // Runs fn after `seconds` of scaled time; cancelled when this component's object is destroyed.
  CallHandle after(float seconds, std::function<void()> fn);

  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onUpdate(float dt);  // the engine stops calling components that keep this no-op
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // Engine bookkeeping; game code leaves these alone.
  struct EngineState {
    bool created = false, started = false, enabledNotified = false, destroyed = false;
  };
  EngineState& engineState() { return state_; }
  void attachTo(SceneObject& owner) { object_ = &owner; }
  const std::shared_ptr<char>& lifeToken() const { return alive_; }

 private:
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  EngineState state_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// ---------------------------------------------------------------------------------------------
// Scene objects. Owned by their scene (roots) or their parent; game code holds raw pointers
// only for as long as the owning screen lives, and Ref<T> when it may outlive it.
class SceneObject {
 public:
  virtual ~SceneObject() = default;

  virtual const std::string& name() const = 0;
  virtual void setName(std::string name) = 0;
  virtual const std::string& tag() const = 0;
  virtual void setTag(std::string tag) = 0;

  virtual bool activeSelf() const = 0;
  virtual bool activeInHierarchy() const = 0;
  virtual void setActive(bool active) = 0;

  // Hierarchy. setParent(nullptr) makes the object a root of the current scene.
  virtual SceneObject* parent() const = 0;
  virtual void setParent(SceneObject* parent, bool keepWorldPosition = false) = 0;
  virtual size_t childCount() const = 0;
  virtual SceneObject* child(size_t index) const = 0;
  virtual int siblingIndex() const = 0;
  virtual void setSiblingIndex(int index) = 0;
  void setAsLastSibling() { setSiblingIndex(1 << 30); }
  void setAsFirstSibling() { setSiblingIndex(0); }
  // Creates a child at the end of the sibling list.
  virtual SceneObject& createChild(std::string name) = 0;
  // "a/b/c": a chain of direct children by name. Inactive objects are found too.
  virtual SceneObject* findChild(std::string_view path) const = 0;
  // Depth-first search of all descendants by name.
  virtual SceneObject* findDescendant(std::string_view name) const = 0;

  // 2D transform, in the parent's space.
  virtual Vec2 position() const = 0;
  virtual void setPosition(Vec2 p) = 0;
  virtual Vec2 size() const = 0;
  virtual void setSize(Vec2 s) = 0;
  virtual Vec2 scale() const = 0;
  virtual void setScale(Vec2 s) = 0;
  virtual float rotation() const = 0;  // degrees, counter-clockwise
  virtual void setRotation(float degrees) = 0;
  virtual Vec2 worldPosition() const = 0;
  virtual void setWorldPosition(Vec2 p) = 0;
  virtual Vec2 worldScale() const = 0;
  virtual float worldRotation() const = 0;
  // Converts a world point into this object's parent space (where position() lives).
  virtual Vec2 worldToParent(Vec2 world) const = 0;

  // Components.
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    addComponent(std::move(owned));
    return ref;
  }
  template <class T>
  T* get() const {
    for (size_t i = 0, n = componentCount(); i < n; ++i)
      if (auto* c = dynamic_cast<T*>(component(i))) return c;
    return nullptr;
  }
  // This object first, then descendants depth-first.
  template <class T>
  T* getInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy())
      if (auto* c = get<T>()) return c;
    for (size_t i = 0, n = childCount(); i < n; ++i)
      if (auto* c = child(i)->getInChildren<T>(includeInactive)) return c;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getAllInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collect<T>(out, includeInactive);
    return out;
  }
  virtual Component& addComponent(std::unique_ptr<Component> component) = 0;
  virtual size_t componentCount() const = 0;
  virtual Component* component(size_t index) const = 0;
  virtual void removeComponent(Component& component) = 0;

  // Destruction is deferred to the end of the current frame step; the object and its children
  // vanish, with their pending calls and tweens.
  virtual void destroy() = 0;
  virtual bool isDestroyed() const = 0;
  // Keeps this root object (and its children) when another screen loads.
  virtual void keepAcrossScreens() = 0;
  virtual bool keptAcrossScreens() const = 0;

  virtual Device& device() const = 0;
  virtual const std::shared_ptr<char>& lifeToken() const = 0;

 private:
  template <class T>
  void collect(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (size_t i = 0, n = componentCount(); i < n; ++i)
      if (auto* c = dynamic_cast<T*>(component(i))) out.push_back(c);
    for (size_t i = 0, n = childCount(); i < n; ++i) child(i)->collect<T>(out, includeInactive);
  }
};

// A weak reference to a scene object or component: null once its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) : ptr_(target) {  // NOLINT: implicit on purpose, like a pointer
    if (target) alive_ = target->lifeToken();
  }
  T* get() const { return alive_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> alive_;
};

// ---------------------------------------------------------------------------------------------
// Widgets. Plain components whose fields the renderer reads; input backends call press().

enum class TextAlign { Left, Center, Right };

class Text : public Component {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  float fontSize = 40;
  TextAlign align = TextAlign::Center;
  bool wrap = true;
  bool bold = false;
};

class Image : public Component {
 public:
  PictureRef picture;  // none: a plain rectangle in `tint`
  Color tint{1, 1, 1, 1};
  bool radialFill = false;  // draws only `fillAmount` of a clockwise sweep from the top
  float fillAmount = 1;
  bool preserveAspect = false;
};

// Buttons and toggles answer a tap only when interactable and active in the hierarchy.
class Button : public Component {
 public:
  bool interactable = true;
  void addClickHandler(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }
  void clearClickHandlers() { handlers_.clear(); }
  bool canBePressed() const { return interactable && isActiveAndEnabled(); }
  // A tap. Returns whether the handlers ran. Handlers may destroy the button's object.
  bool press() {
    if (!canBePressed()) return false;
    auto handlers = handlers_;
    for (auto& h : handlers) h();
    return true;
  }

 private:
  std::vector<std::function<void()>> handlers_;
};

class Toggle : public Component {
 public:
  bool interactable = true;
  bool isOn() const { return on_; }
  void setIsOn(bool on) {
    if (on == on_) return;
    on_ = on;
    auto handlers = handlers_;
    for (auto& h : handlers) h(on_);
  }
  void setIsOnWithoutNotify(bool on) { on_ = on; }
  void addValueChangedHandler(std::function<void(bool)> h) { handlers_.push_back(std::move(h)); }
  bool press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    setIsOn(!on_);
    return true;
  }

 private:
  bool on_ = false;
  std::vector<std::function<void(bool)>> handlers_;
};

class TextInput : public Component {
 public:
  std::string text;
  std::string placeholder;
  size_t characterLimit = 0;  // 0: no limit
  bool password = false;      // drawn as dots
  bool interactable = true;
  void addValueChangedHandler(std::function<void(const std::string&)> h) { changed_.push_back(std::move(h)); }
  void addEndEditHandler(std::function<void(const std::string&)> h) { endEdit_.push_back(std::move(h)); }
  // What a keyboard does: replace the text (cut to the limit), then finish editing.
  void type(std::string value) {
    if (characterLimit && value.size() > characterLimit) value.resize(characterLimit);
    text = std::move(value);
    for (auto& h : changed_) h(text);
  }
  void endEdit() {
    for (auto& h : endEdit_) h(text);
  }

 private:
  std::vector<std::function<void(const std::string&)>> changed_, endEdit_;
};

// A scrolling list: its object's children are laid out one after another along the axis.
class ScrollList : public Component {
 public:
  bool vertical = true;
  float spacing = 10;
  float scrollOffset = 0;
};

// Animation states played by name. Each state has a length and, optionally, frames that the
// renderer shows on the object's Image while it plays.
class Animator : public Component {
 public:
  struct State {
    std::string name;
    float length = 0;
    std::vector<PictureRef> frames;
    bool loop = false;
  };
  void addState(State state) { states_.push_back(std::move(state)); }
  const std::vector<State>& states() const { return states_; }
  // Plays a state from its start; onEnd runs once when it has played for its length
  // (never for a looping state, nor when another play() or the object's end comes first).
  void play(std::string_view state, std::function<void()> onEnd = {});
  const std::string& currentState() const { return current_; }
  // Seconds of scaled time since the current state started.
  float stateTime() const;
  const State* findState(std::string_view name) const;

 private:
  std::vector<State> states_;
  std::string current_;
  double startedAt_ = 0;
  CallHandle pendingEnd_;
};

// A box-shaped 2D trigger area centred on its object, `size` scaled by the object's world scale.
// Enter handlers run once per entry of another area, after the frame's tweens.
class TriggerArea2D : public Component {
 public:
  Vec2 size{10, 10};
  void addEnterHandler(std::function<void(TriggerArea2D& other)> h) { enter_.push_back(std::move(h)); }
  const std::vector<std::function<void(TriggerArea2D&)>>& enterHandlers() const { return enter_; }

 private:
  std::vector<std::function<void(TriggerArea2D&)>> enter_;
};

// ---------------------------------------------------------------------------------------------
// Device services

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Runs fn once `seconds` of scaled time have passed (0: at the next frame's call step).
  // With an owner, the call is dropped when the owner is destroyed.
  virtual CallHandle after(float seconds, std::function<void()> fn, const SceneObject* owner = nullptr) = 0;
  // Runs fn every `interval` seconds of scaled time, first after `firstDelay`.
  virtual CallHandle every(float firstDelay, float interval, std::function<void()> fn,
                           const SceneObject* owner = nullptr) = 0;
  virtual void cancelAll(const SceneObject* owner) = 0;
  virtual size_t pendingCount() const = 0;
};

enum class Ease { Linear, OutExpo, SmootherStep };
float applyEase(Ease ease, float t);

class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<CallHandle::State> s) : state_(std::move(s)) {}
  // Stops the tween where it is; its completion does not run.
  void cancel() {
    if (state_) state_->cancelled = true;
  }
  bool running() const { return state_ && !state_->cancelled && !state_->done; }

 private:
  std::shared_ptr<CallHandle::State> state_;
};

class Tweens {
 public:
  virtual ~Tweens() = default;
  // Moves `object` from where it is through `points` (in its parent's space), the easing applied
  // to the whole path. onComplete runs exactly once when the last point is reached, and never
  // when the object is destroyed or the tween cancelled first.
  virtual TweenHandle moveThrough(SceneObject& object, std::vector<Vec2> points, float duration, Ease ease,
                                  std::function<void()> onComplete = {}) = 0;
  // The same with the duration taken from the path length: units per second.
  virtual TweenHandle moveThroughAtSpeed(SceneObject& object, std::vector<Vec2> points, float speed, Ease ease,
                                         std::function<void()> onComplete = {}) = 0;
  // Tweens a number; onUpdate gets every value including `to`. Owner as for Scheduler.
  virtual TweenHandle value(float from, float to, float duration, Ease ease, std::function<void(float)> onUpdate,
                            std::function<void()> onComplete = {}, const SceneObject* owner = nullptr) = 0;
  virtual size_t runningCount() const = 0;
};

class Time {
 public:
  virtual ~Time() = default;
  virtual float deltaTime() const = 0;          // scaled frame time
  virtual float unscaledDeltaTime() const = 0;  // the clock's frame time
  virtual float timeScale() const = 0;
  virtual void setTimeScale(float scale) = 0;
  virtual double time() const = 0;          // scaled seconds since the device started
  virtual double realtime() const = 0;      // unscaled seconds since the device started
  virtual uint64_t frameCount() const = 0;
  // The device clock's local date and time in ticks: 100 ns units since 1 January of year 1.
  virtual int64_t localNowTicks() const = 0;
};

// Uniform random numbers, one seedable source per device.
class Random {
 public:
  virtual ~Random() = default;
  virtual int range(int min, int maxExclusive) = 0;      // maxExclusive <= min gives min
  virtual float range(float min, float maxInclusive) = 0;
  virtual void seed(uint64_t seed) = 0;
};

// The on-device preferences store.
class Preferences {
 public:
  virtual ~Preferences() = default;
  virtual int getInt(std::string_view key, int fallback = 0) const = 0;
  virtual void setInt(std::string_view key, int value) = 0;
  virtual std::string getString(std::string_view key, std::string_view fallback = "") const = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual bool hasKey(std::string_view key) const = 0;
  virtual void deleteKey(std::string_view key) = 0;
  virtual void deleteAll() = 0;
  // Writes the store to disk; also done when the device shuts down.
  virtual void save() = 0;
};

class Audio {
 public:
  virtual ~Audio() = default;
  virtual void play(const SoundRef& clip, float volume = 1) = 0;
  virtual void setMasterVolume(float volume) = 0;
  virtual float masterVolume() const = 0;
};

// What the device does outside the game: the headless backend records every request.
class System {
 public:
  virtual ~System() = default;
  virtual void vibrate() = 0;
  virtual void openLink(std::string_view url) = 0;
  virtual void quit() = 0;
  virtual void captureScreenshot(std::string_view path) = 0;
  // Calls back on the device's frame with the picture, or null when it could not be had.
  virtual void downloadPicture(std::string_view url, std::function<void(PictureRef)> done) = 0;
};

// Screens by name. A load happens at the frame's screen step: every root object not kept
// across screens is destroyed, then the builder of the new screen runs.
class Screens {
 public:
  virtual ~Screens() = default;
  virtual void registerScreen(std::string name, std::function<void(Device&)> build) = 0;
  virtual void load(std::string_view name) = 0;
  virtual const std::string& current() const = 0;
};

// The objects of the loaded screen plus the survivors.
class Scene {
 public:
  virtual ~Scene() = default;
  virtual SceneObject& create(std::string name, SceneObject* parent = nullptr) = 0;
  virtual size_t rootCount() const = 0;
  virtual SceneObject* root(size_t index) const = 0;
  // First object with this name, roots first then depth-first; a "a/b" path starts at a root.
  virtual SceneObject* find(std::string_view nameOrPath) const = 0;
  virtual SceneObject* findWithTag(std::string_view tag) const = 0;
  virtual std::vector<SceneObject*> findAllWithTag(std::string_view tag) const = 0;
};

// ---------------------------------------------------------------------------------------------
// The device: one phone. Owns its scene, clock, scheduler, preferences, random source, service
// clients and per-device singletons. Game code reaches it through currentDevice().
class Device {
 public:
  virtual ~Device() = default;
  virtual const std::string& name() const = 0;
  virtual Scene& scene() = 0;
  virtual Screens& screens() = 0;
  virtual Scheduler& scheduler() = 0;
  virtual Tweens& tweens() = 0;
  virtual Time& time() = 0;
  virtual Random& random() = 0;
  virtual Preferences& prefs() = 0;
  virtual Audio& audio() = 0;
  virtual System& system() = 0;
  // Thread-safe: fn runs on this device at the start of its next frame.
  virtual void post(std::function<void()> fn) = 0;

  // A per-device singleton of type T, default-constructed on first use, destroyed with the device.
  template <class T>
  T& slot() {
    auto& s = slotStorage(typeid(T));
    if (!s) s = std::make_shared<T>();
    return *static_cast<T*>(s.get());
  }
  template <class T>
  void resetSlot() {
    slotStorage(typeid(T)).reset();
  }
  // Service clients (room, chat, backend, ...) by interface type; null when none is provided.
  template <class I>
  I* service() {
    return static_cast<I*>(serviceStorage(typeid(I)).get());
  }
  template <class I>
  void provide(std::shared_ptr<I> impl) {
    serviceStorage(typeid(I)) = std::move(impl);
  }

 protected:
  virtual std::shared_ptr<void>& slotStorage(std::type_index type) = 0;
  virtual std::shared_ptr<void>& serviceStorage(std::type_index type) = 0;
};

// The device whose frame (or DeviceScope) is running on this thread.
Device& currentDevice();
bool hasCurrentDevice();

class DeviceScope {
 public:
  explicit DeviceScope(Device& device);
  ~DeviceScope();
  DeviceScope(const DeviceScope&) = delete;
  DeviceScope& operator=(const DeviceScope&) = delete;

 private:
  Device* previous_;
};

// ---------------------------------------------------------------------------------------------
// Inline helpers over the interfaces

inline Device& Component::device() const { return object_->device(); }
inline bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }
inline CallHandle Component::after(float seconds, std::function<void()> fn) {
  // Also skipped when only this component was removed: the call usually captures `this`.
  return device().scheduler().after(
      seconds,
      [alive = std::weak_ptr<char>(alive_), fn = std::move(fn)] {
        if (!alive.expired()) fn();
      },
      object_);
}

}  // namespace zx
