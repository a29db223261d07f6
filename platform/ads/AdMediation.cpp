/*
 * Plays a scripted ad service: calls go into a journal, and the answers go into a queue of events
 * that carry a countdown in frames. Update counts the queue down and hands the events that are due
 * to the listener, so no answer arrives inside the call that caused it. Only a rewarded video
 * occupies the screen state, mShowing, which is set when the show starts and cleared by the event
 * that closes it.
 */
#include "platform/ads/AdMediation.h"

#include <algorithm>

namespace Platform::Ads {

namespace {
std::string Bool(bool v) { return v ? "true" : "false"; }
std::string Unit(AdUnit unit) { return unit == AdUnit::RewardedVideo ? "REWARDED_VIDEO" : "OFFERWALL"; }
// The map iterates in key order, so the journal entry is the same however the caller filled the
// map.
std::vector<std::string> Pairs(const std::map<std::string, std::string>& parameters) {
  std::vector<std::string> out;
  for (const auto& [key, value] : parameters) out.push_back(key + "=" + value);
  return out;
}
}  // namespace

FakeAdMediation::FakeAdMediation(AdMediationScript script) : Loop::Behaviour("FakeAdMediation"), mScript(std::move(script)) {
  DontDestroyOnLoad();
}

FakeAdMediation::~FakeAdMediation() = default;

std::vector<AdCall> FakeAdMediation::CallsOf(std::string_view operation) const {
  std::vector<AdCall> out;
  for (const AdCall& c : mCalls) {
    if (c.Operation == operation) out.push_back(c);
  }
  return out;
}

void FakeAdMediation::Record(std::string operation, std::vector<std::string> args) {
  mCalls.push_back(AdCall{std::move(operation), std::move(args)});
}

// At least one frame, so the earliest delivery is the next Update. A listener that queues an event
// during Update has it counted from the following frame, because the countdown for this one is
// already over.
void FakeAdMediation::After(int32_t frames, std::function<void(IAdMediationListener&)> event, bool endsShow) {
  mQueue.push_back(Due{std::max(frames, 1), std::move(event), endsShow});
}

void FakeAdMediation::Update() {
  // Due events leave the queue before any runs: a listener may show again.
  std::vector<std::function<void(IAdMediationListener&)>> due;
  for (auto it = mQueue.begin(); it != mQueue.end();) {
    if (--it->FramesLeft <= 0) {
      // Cleared before this frame's events run, so a listener can show the next video from the
      // closed event, or from the reward that comes just ahead of it.
      if (it->EndsShow) mShowing = false;
      due.push_back(std::move(it->Event));
      it = mQueue.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& event : due) {
    // Checked for each event, since one listener call may replace or remove the listener. Events
    // that come due without a listener are dropped, not kept for a later one.
    if (mListener != nullptr) event(*mListener);
  }
}

// Sends the event only: IsRewardedVideoAvailable goes on answering from the script.
void FakeAdMediation::ReportAvailability(bool available) {
  After(1, [available](IAdMediationListener& l) { l.OnRewardedVideoAvailabilityChanged(available); });
}

void FakeAdMediation::ReportReward(std::optional<std::string> placement) {
  After(1, [placement = std::move(placement)](IAdMediationListener& l) { l.OnRewardedVideoAdRewarded(placement); });
}

void FakeAdMediation::SetClientSideCallbacks(bool enabled) { Record("SetClientSideCallbacks", {Bool(enabled)}); }

void FakeAdMediation::SetUserId(const std::string& userId) {
  mUserId = userId;
  Record("SetUserId", {userId});
}

void FakeAdMediation::Init(const std::string& appKey, const std::vector<AdUnit>& units) {
  mKey = appKey;
  // An empty key is recorded as empty, so the journal still shows that a key was missing.
  std::vector<std::string> args{appKey.empty() ? "" : "***"};
  for (AdUnit u : units) args.push_back(Unit(u));
  Record("Init", std::move(args));
  // Copied now, so a SetScript before the next frame does not change what this Init reports.
  const bool video = mScript.HasVideo;
  const bool offerwall = mScript.HasOfferwall;
  After(1, [video](IAdMediationListener& l) { l.OnRewardedVideoAvailabilityChanged(video); });
  After(1, [offerwall](IAdMediationListener& l) { l.OnOfferwallAvailable(offerwall); });
}

void FakeAdMediation::ShouldTrackNetworkState(bool track) { Record("ShouldTrackNetworkState", {Bool(track)}); }

void FakeAdMediation::SetRewardedVideoServerParameters(const std::map<std::string, std::string>& parameters) {
  Record("SetRewardedVideoServerParameters", Pairs(parameters));
}

void FakeAdMediation::SetOfferwallCustomParams(const std::map<std::string, std::string>& parameters) {
  Record("SetOfferwallCustomParams", Pairs(parameters));
}

void FakeAdMediation::OnApplicationPause(bool paused) {
  mPaused = paused;
  Record("OnApplicationPause", {Bool(paused)});
}

bool FakeAdMediation::IsRewardedVideoAvailable() { return mScript.HasVideo && !mShowing; }

bool FakeAdMediation::IsRewardedVideoPlacementCapped(const std::string& placement) {
  return std::find(mScript.Capped.begin(), mScript.Capped.end(), placement) != mScript.Capped.end();
}

void FakeAdMediation::ShowRewardedVideo(const std::string& placement) {
  Record("ShowRewardedVideo", {placement});
  if (!mScript.HasVideo || mShowing || IsRewardedVideoPlacementCapped(placement)) {
    // The first reason that holds is reported: no video, then one already showing, then the cap.
    // The refusal leaves a video on screen undisturbed.
    const std::string error = !mScript.HasVideo ? "no video" : mShowing ? "a video is showing" : "placement capped";
    After(1, [error](IAdMediationListener& l) { l.OnRewardedVideoAdShowFailed(error); });
    return;
  }
  if (mScript.Outcome == AdShowOutcome::Failed) {
    const std::string error = mScript.Error;
    After(1, [error](IAdMediationListener& l) { l.OnRewardedVideoAdShowFailed(error); });
    return;
  }
  mShowing = true;
  After(1, [](IAdMediationListener& l) { l.OnRewardedVideoAdOpened(); });
  // Counted from the opening, which takes one frame itself. With Frames at 2, the video opens on
  // the first Update and ends on the third.
  const int32_t frames = std::max(mScript.Frames, 1) + 1;
  if (mScript.Outcome != AdShowOutcome::Closed) {
    std::optional<std::string> name;
    if (mScript.Outcome == AdShowOutcome::Rewarded) name = placement;
    // Queued ahead of the closed event with the same countdown; Update keeps queue order, so the
    // reward arrives first.
    After(frames, [name](IAdMediationListener& l) { l.OnRewardedVideoAdRewarded(name); });
  }
  After(frames, [](IAdMediationListener& l) { l.OnRewardedVideoAdClosed(); }, true);
}

void FakeAdMediation::ShowOfferwall(const std::string& placement) {
  Record("ShowOfferwall", {placement});
  // Without an offerwall the call is journaled but no event follows.
  if (!mScript.HasOfferwall) return;
  After(std::max(mScript.Frames, 1), [](IAdMediationListener& l) { l.OnOfferwallClosed(); });
}

}  // namespace Platform::Ads
