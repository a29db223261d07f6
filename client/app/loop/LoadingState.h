#pragma once

// The state that brings up the content: the "Loading" scene, the resource
// system on the configured bundles address, the publisher SDK, the download
// question, the bundle balls of the full game and the current language, the
// design databases into the data root, the sound and window managers and
// the social networks, then Authorization. The client comes back here
// whenever the content or the meta connection must be rebuilt. Every fifth
// download error (since the last confirmation) shows an alert.

#include <cstdint>
#include <string>

#include "client/app/loop/CoreLoopStateMachine.h"
#include "core/fsm/FiniteStateMachine.h"

namespace Client::CoreLoop {

class LoadingState final : public BaseStateWithTimer<CoreLoopState>,
                           public ICoreLoopState,
                           public IMetaNetworkDisconnectHandler,
                           public Shared::IParametrizedState<LoadingParameters> {
 public:
  enum class LoadingStage : int32_t {
    Init = 0,
    AwaitingLoadingScreen = 1,
    AwaitingStatistics = 2,
    AwaitingResourceSystemReady = 3,
    AwaitingBundles = 4,
    AwaitingSocialNetworks = 5,
    Complete = 6,
  };
  static constexpr int32_t MAX_ATTEMPTS = 5;

  explicit LoadingState(CoreLoopStateMachine* context)
      : BaseStateWithTimer<CoreLoopState>(context, "Client.CoreLoop.LoadingState", true) {}
  ~LoadingState() override;

  void ReInit() override { parameters.ReloadResourceSystem = false; }
  void SetParameters(const LoadingParameters& value) override { parameters = value; }
  void Enter() override;
  void Exit() override;

  void Update(float deltaTime) override;
  void FixedUpdate(float) override {}
  void HandleBackAction() override {}
  bool OnMetaDisconnect() override { return true; }

  void OnLevelWasLoaded(const std::string& levelName);
  void ContinueLoadBundles();
  void LoadBundles();
  void OnBundleBallsFailed();
  void ShowLoadAlert(const std::string& titleTerm, const std::string& text, const std::string& buttonTerm);
  void OnCompleteLoading();
  void FinishLoading();
  void OnResourceSystemDownloadError();

  LoadingStage Stage() const { return stage; }
  int32_t CurrentAttempts() const { return currentAttempts; }
  const LoadingParameters& Parameters() const { return parameters; }

 private:
  void StartLoad();
  bool SocialNetworksReady() const;
  void Unsubscribe();

  LoadingParameters parameters;
  LoadingStage stage = LoadingStage::Init;
  float startBundlesTime = 0;
  float endBundlesTime = 0;
  int32_t currentAttempts = 0;
  uint64_t mDownloadError = 0;
  bool mLevelSubscribed = false;
  // Counts the entries: a bundle load of an earlier entry completes into nothing.
  uint64_t mEntry = 0;
};

std::string_view ToString(LoadingState::LoadingStage stage);

}  // namespace Client::CoreLoop
