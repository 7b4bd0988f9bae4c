/*
 * Plays the part of an advertising service with adverts and a banner drawn as scene objects.
 * load() ends after a delay in finishLoad(), which marks a unit ready or reports a failure; show()
 * uses up that readiness and builds the advert, whose view counts the time and calls back
 * rewardEarned() and advertClosed(). Only one advert shows at a time, held in advert_. Scheduled
 * work carries a weak pointer to alive_ and does nothing once the service is gone.
 */
#include "services/ads/house_ads.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zx::services {

namespace {

SceneObject& node(SceneObject& parent, std::string name, Vec2 pos, Vec2 size) {
  SceneObject& o = parent.createChild(std::move(name));
  o.setPosition(pos);
  o.setSize(size);
  return o;
}

Text& label(SceneObject& parent, std::string name, std::string value, Vec2 pos, Vec2 size,
            float fontSize, Color color = Color::rgb(0xFFFFFF)) {
  Text& t = node(parent, std::move(name), pos, size).add<Text>();
  t.text = std::move(value);
  t.fontSize = fontSize;
  t.color = color;
  return t;
}

// Adverts cover whatever screen is loaded, also one loaded while they show.
class StayOnTop : public Component {
 public:
  Ref<SceneObject> above;  // kept over this one (the advert over the banner)
  void onUpdate(float) override {
    // The order matters: the banner moves to the end first and the advert after it, so the advert
    // ends up above the banner.
    object().setAsLastSibling();
    if (SceneObject* a = above.get()) a->setAsLastSibling();
  }
};

// The back key on an advert does what its close button does once that shows; before, nothing
// (and never reaches the screen below).
class AdvertBackKey : public BackKeyListener {
 public:
  Ref<SceneObject> close;
  bool onBackKey() override {
    if (SceneObject* c = close.get(); c && c->activeInHierarchy())
      if (Button* b = c->get<Button>()) b->press();
    return true;
  }
};

// The card on the screen: the interstitial's close button after a while, the rewarded video's
// countdown and its reward.
class HouseAdvertView : public Component {
 public:
  // Not owned. The destructor of HouseAds clears it, so each use tests it first.
  HouseAds* service = nullptr;
  AdKind kind = AdKind::Interstitial;
  std::string unitId;
  // Both are in seconds and are replaced by the settings when the advert is built.
  float closeAfter = 3, watchFor = 5;
  SceneObject* closeButton = nullptr;
  Text* countdown = nullptr;
  SceneObject* hint = nullptr;  // the warning that closing early pays nothing

  // Counts the time since the advert appeared. An interstitial only waits to show its close
  // button; a rewarded video counts down and pays once, but stays open until the player closes it.
  void onUpdate(float dt) override {
    object().setAsLastSibling();
    elapsed_ += dt;
    if (kind == AdKind::Interstitial) {
      if (closeButton && elapsed_ >= closeAfter) closeButton->setActive(true);
      return;
    }
    if (rewarded_) return;
    if (elapsed_ >= watchFor) {
      // Set before the service is told, so the reward is reported once per advert.
      rewarded_ = true;
      if (countdown) countdown->text = "Reward earned!";
      if (hint) hint->setActive(false);
      if (service) service->rewardEarned(unitId);
      return;
    }
    // Rounded up, so the countdown does not show 0 while time is left: with 5 seconds to watch and
    // 3.2 gone, 1.8 remain and the text says 2.
    const int left = static_cast<int>(std::ceil(watchFor - elapsed_));
    if (countdown) countdown->text = "Reward in " + std::to_string(left) + " s";
  }
  void close() {
    if (closed_) return;
    // Set before destroy(), because onDestroy() reports a close itself when it finds this flag
    // unset, and listeners would hear of it twice. Closing a rewarded video early ends here
    // without a call to rewardEarned().
    closed_ = true;
    object().destroy();
    if (service) service->advertClosed(kind, unitId);
  }
  void onDestroy() override {
    // Gone without the close button (a user switch clearing the scene): closed all the same.
    if (!closed_ && service) {
      closed_ = true;
      service->advertClosed(kind, unitId);
    }
  }

 private:
  float elapsed_ = 0;
  bool rewarded_ = false, closed_ = false;
};

}  // namespace

HouseAds::HouseAds(Device& device, HouseAdsSettings settings, HouseAdsArt art)
    : device_(device), settings_(settings), art_(std::move(art)) {
  // The percentage is compared with a random draw from 0 to 100 in finishLoad(), so values outside
  // that range have no meaning.
  settings_.fillPercent = std::clamp(settings_.fillPercent, 0, 100);
  settings_.failFirstLoads = std::max(0, settings_.failFirstLoads);
}

HouseAds::~HouseAds() {
  // The scene may already be gone when the device shuts down; views must not call back.
  if (SceneObject* a = advert_.get())
    if (auto* view = a->get<HouseAdvertView>()) view->service = nullptr;
}

// Adding the same listener twice has no effect. Only the pointer is kept, so a listener must
// remove itself before it is destroyed.
void HouseAds::addListener(AdsListener& listener) {
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
    listeners_.push_back(&listener);
}
void HouseAds::removeListener(AdsListener& listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

template <class F>
void HouseAds::notify(F&& f) {
  // A listener may add or remove listeners while it is being called, so the loop runs over a copy.
  // The second look at listeners_ skips one that was removed by an earlier call; one added
  // meanwhile is first called at the next event.
  auto snapshot = listeners_;
  for (AdsListener* l : snapshot)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
}

void HouseAds::initialize(const std::string&) {
  // The answer goes through the scheduler, so a caller is not called back from inside its own
  // call.
  device_.scheduler().after(0, [this, alive = std::weak_ptr<char>(alive_)] {
    if (!alive.expired()) notify([](AdsListener& l) { l.onAdsInitialized(); });
  });
}

// A second call while the unit is loading or ready does nothing and is not counted. The count
// feeds failFirstLoads and loadsStarted().
void HouseAds::load(AdKind kind, const std::string& unitId) {
  Unit& unit = units_[unitId];
  if (unit.loading || unit.ready) return;
  unit.loading = true;
  ++unit.loads;
  device_.scheduler().after(settings_.loadSeconds,
                            [this, kind, unitId, alive = std::weak_ptr<char>(alive_)] {
                              if (!alive.expired()) finishLoad(kind, unitId);
                            });
}

void HouseAds::finishLoad(AdKind kind, const std::string& unitId) {
  Unit& unit = units_[unitId];
  // Cleared before the listeners are told, so that one may start the next load from within
  // onAdLoadFailed.
  unit.loading = false;
  std::string error;
  // The count starts at 1 for each unit: with failFirstLoads 2, loads 1 and 2 fail, and from the
  // third on the random draw decides.
  if (unit.loads <= settings_.failFirstLoads)
    error = "load failed";
  else if (device_.random().range(0, 100) >= settings_.fillPercent)
    error = "no fill";
  if (!error.empty()) {
    spdlog::debug("ads: {} {} load {}: {}", toString(kind), unitId, unit.loads, error);
    notify([&](AdsListener& l) { l.onAdLoadFailed(kind, unitId, error); });
    return;
  }
  // A banner is never marked ready, because load() ignores ready units and its periodic refresh
  // would then stop after the first success.
  if (kind != AdKind::Banner) unit.ready = true;
  notify([&](AdsListener& l) { l.onAdLoaded(kind, unitId); });
}

bool HouseAds::isReady(AdKind kind, const std::string& unitId) const {
  if (kind == AdKind::Banner) return false;
  // Uses find() because the index operator would create an entry for an unknown unit.
  auto it = units_.find(unitId);
  return it != units_.end() && it->second.ready;
}

int HouseAds::loadsStarted(const std::string& unitId) const {
  auto it = units_.find(unitId);
  return it == units_.end() ? 0 : it->second.loads;
}

void HouseAds::show(AdKind kind, const std::string& unitId) {
  Unit& unit = units_[unitId];
  // Fails for banners, for a unit that has not loaded and while another advert is open. The
  // failure is reported later through the scheduler, and a ready unit stays ready for another try.
  if (kind == AdKind::Banner || !unit.ready || advert_) {
    device_.scheduler().after(0, [this, kind, unitId, alive = std::weak_ptr<char>(alive_)] {
      if (!alive.expired()) notify([&](AdsListener& l) { l.onAdDisplayFailed(kind, unitId); });
    });
    return;
  }
  // One load pays for one showing; the unit has to be loaded again before the next.
  unit.ready = false;
  advert_ = &makeAdvert(kind, unitId);
  // A banner that already exists must learn of the new advert, or it would keep moving itself on
  // top of it. One created later gets the advert in showBanner().
  if (SceneObject* b = banner_.get())
    if (auto* keeper = b->get<StayOnTop>()) keeper->above = advert_;
  device_.scheduler().after(0, [this, kind, unitId, alive = std::weak_ptr<char>(alive_)] {
    if (!alive.expired()) notify([&](AdsListener& l) { l.onAdDisplayed(kind, unitId); });
  });
}

// Builds the advert as a full-screen root with a card on it and returns the root, which show()
// stores in advert_. The view sits on the root, so destroying that object removes the whole
// advert.
SceneObject& HouseAds::makeAdvert(AdKind kind, const std::string& unitId) {
  SceneObject& root = device_.scene().create(AdvertObjectName);
  root.keepAcrossScreens();
  root.setSize({1080, 1920});
  Image& dim = root.add<Image>();
  dim.picture = art_.dim;
  dim.tint = Color::rgb(0x000000, art_.dim ? 1.f : 0.85f);
  root.add<Button>();  // swallows taps meant for the screen below
  auto& view = root.add<HouseAdvertView>();
  view.service = this;
  view.kind = kind;
  view.unitId = unitId;
  view.closeAfter = settings_.closeAfterSeconds;
  view.watchFor = settings_.rewardedSeconds;

  SceneObject& card = node(root, "Card", {0, 0}, {900, 1400});
  if (!art_.cards.empty()) {
    // Takes the cards in turn: with three cards the indexes run 0, 1, 2, 0.
    const HouseAdCard& c = art_.cards[nextCard_++ % art_.cards.size()];
    card.add<Image>().picture = c.picture;
    Text& title = label(card, "Title", c.title, {0, 420}, {780, 160}, 72);
    title.bold = true;
    label(card, "Line", c.line, {0, -470}, {780, 150}, 46);
  } else {
    card.add<Image>().tint = Color::rgb(0x2F8CFF);
  }
  Button& cardButton = card.add<Button>();
  cardButton.addClickHandler(
      [this, kind, unitId] { notify([&](AdsListener& l) { l.onAdClicked(kind, unitId); }); });
  // Everything of the advert stands on its card, clear of the screen's own header beneath.
  label(card, "Sponsor", kind == AdKind::Rewarded ? "Rewarded video" : "Advert", {-60, 625},
        {560, 70}, 40);

  SceneObject& close = node(card, "CloseAdvert", {360, 610}, {120, 120});
  Image& closeImage = close.add<Image>();
  closeImage.picture = art_.closeButton;
  if (!art_.closeButton) closeImage.tint = Color::rgb(0xE8413B);
  label(close, "Label", art_.closeButton ? "" : "X", {0, 0}, {100, 100}, 54);
  close.add<Button>().addClickHandler([&view] { view.close(); });
  view.closeButton = &close;
  root.add<AdvertBackKey>().close = &close;
  // An interstitial hides its close button until the view shows it. A rewarded video can be closed
  // from the start, so it gets a countdown and a warning about the lost reward.
  if (kind == AdKind::Interstitial) {
    close.setActive(false);
  } else {
    view.countdown = &label(card, "Countdown", "", {0, -585}, {800, 76}, 52);
    view.countdown->bold = true;
    view.hint = &label(card, "Hint", "Close before the end and there is no reward", {0, -650},
                       {840, 50}, 32, Color::rgb(0xC9D0E0))
                     .object();
  }
  return root;
}

void HouseAds::advertClosed(AdKind kind, const std::string& unitId) {
  // Cleared at once while onAdHidden follows through the scheduler, so a listener can already show
  // the next advert from that callback.
  advert_ = nullptr;
  device_.scheduler().after(0, [this, kind, unitId, alive = std::weak_ptr<char>(alive_)] {
    if (!alive.expired()) notify([&](AdsListener& l) { l.onAdHidden(kind, unitId); });
  });
}

void HouseAds::advertClicked(AdKind kind, const std::string& unitId) {
  notify([&](AdsListener& l) { l.onAdClicked(kind, unitId); });
}

void HouseAds::rewardEarned(const std::string& unitId) {
  // Sent directly and not through the scheduler, so the reward arrives before the onAdHidden of
  // the same advert.
  notify([&](AdsListener& l) { l.onRewardReceived(unitId); });
}

// There is one banner unit for the life of the service: the first call sets it, and later calls
// are ignored, also with another unit or colour.
void HouseAds::createBanner(const std::string& unitId, Color background) {
  if (!bannerUnit_.empty()) return;
  bannerUnit_ = unitId;
  bannerBackground_ = background;
  loadBanner();
}

// Schedules itself again each time, so one call starts a refresh that runs as long as the service
// lives, whether the banner is visible or not. If the previous load is still running, load() skips
// this round.
void HouseAds::loadBanner() {
  load(AdKind::Banner, bannerUnit_);
  device_.scheduler().after(settings_.bannerRefreshSeconds,
                            [this, alive = std::weak_ptr<char>(alive_)] {
                              if (!alive.expired()) loadBanner();
                            });
}

void HouseAds::showBanner(const std::string& unitId) {
  if (unitId != bannerUnit_) return;
  // The object is built at the first show and only switched on and off afterwards.
  if (!banner_) {
    SceneObject& root = device_.scene().create(BannerObjectName);
    root.keepAcrossScreens();
    // The bottom 70 units of the screen, clear of the controls above them.
    root.setPosition({0, -925});
    // With y counted from the middle of a screen 1920 high, a centre at -925 and a height of 70
    // cover -960 to -890, which is the bottom edge.
    root.setSize({1080, 70});
    Image& back = root.add<Image>();
    back.tint = bannerBackground_;
    if (art_.banner) {
      back.picture = art_.banner;
      back.tint = Color::rgb(0xFFFFFF);
    }
    label(root, "Line", art_.bannerLine, {40, 0}, {900, 56}, 30);
    root.add<Button>().addClickHandler([this] { advertClicked(AdKind::Banner, bannerUnit_); });
    root.add<StayOnTop>().above = advert_;
    banner_ = &root;
  }
  banner_->setActive(true);
}

// Only deactivates the object, so showing it again needs no rebuilding.
void HouseAds::hideBanner(const std::string& unitId) {
  if (unitId != bannerUnit_) return;
  if (SceneObject* b = banner_.get()) b->setActive(false);
}

bool HouseAds::bannerShown() const {
  SceneObject* b = banner_.get();
  return b && b->activeSelf();
}

}  // namespace zx::services
