#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/WindowLayouts.h"

using namespace Client::UI;

namespace {

// A load the test finishes by hand; it reports the kind it was asked for.
class ManualLoad final : public Client::Resources::ObjectLoadOperation {
 public:
  ManualLoad(std::shared_ptr<void> object, std::type_index type) : mObject(std::move(object)), mType(type) {}
  bool done = false;
  bool isDone() override { return done; }
  float progress() const override { return done ? 1.0f : 0.0f; }
  std::shared_ptr<void> Object() const override { return done ? mObject : nullptr; }

 protected:
  std::type_index RequestedType() const override { return mType; }

 private:
  std::shared_ptr<void> mObject;
  std::type_index mType;
};

// Every path gives one sprite (or mesh) object, as a bundle would; the
// test finishes the loads it started.
struct Source final : IUIAssetSource {
  bool ready = true;
  bool instant = false;
  // Paths loaded as a mesh give a sprite instead (a wrong kind).
  bool wrongKind = false;
  std::map<std::string, std::shared_ptr<UISprite>> sprites;
  std::map<std::string, std::shared_ptr<UIMeshAsset>> meshes;
  std::vector<std::string> started;
  std::vector<std::shared_ptr<ManualLoad>> loads;
  std::vector<std::string> unloaded;
  std::vector<std::string> bundles;
  // Texture of every sprite; paths that share one name it here.
  std::map<std::string, std::string> textureOf;
  std::map<std::string, std::shared_ptr<UITexture>> textures;

  std::shared_ptr<UISprite> SpriteOf(const std::string& path) {
    auto& s = sprites[path];
    if (!s) {
      const std::string t = textureOf.count(path) ? textureOf[path] : path + ".tex";
      auto& tex = textures[t];
      if (!tex) tex = std::make_shared<UITexture>(t);
      s = std::make_shared<UISprite>(path, tex);
    }
    return s;
  }
  std::shared_ptr<Client::Resources::ObjectLoadOperation> Start(const std::string& path, std::shared_ptr<void> o,
                                                                std::type_index type) {
    if (!ready) return nullptr;
    started.push_back(path);
    auto l = std::make_shared<ManualLoad>(std::move(o), type);
    l->done = instant;
    loads.push_back(l);
    return l;
  }
  std::shared_ptr<Client::Resources::ObjectLoadOperation> LoadSpriteAsync(const std::string& path) override {
    return Start(path, SpriteOf(path), typeid(UISprite));
  }
  std::shared_ptr<Client::Resources::ObjectLoadOperation> LoadObjectAsync(const std::string& path) override {
    if (wrongKind) return Start(path, SpriteOf(path), typeid(UISprite));
    auto& m = meshes[path];
    if (!m) m = std::make_shared<UIMeshAsset>(path);
    return Start(path, m, typeid(UIMeshAsset));
  }
  void Unload(const void* asset) override {
    for (auto& [p, s] : sprites) {
      if (s.get() == asset) unloaded.push_back("sprite " + p);
    }
    for (auto& [n, t] : textures) {
      if (t.get() == asset) unloaded.push_back("texture " + n);
    }
    for (auto& [p, m] : meshes) {
      if (m.get() == asset) unloaded.push_back("mesh " + p);
    }
  }
  void UnloadBundle(const std::string& bundle) override { bundles.push_back(bundle); }
  void FinishAll() {
    for (auto& l : loads) l->done = true;
  }
};

struct Fixture {
  Source source;
  ArvWindowResourceHelper helper{&source};
  UIElement root{"root"};
  UIElement& Image(const std::string& name) {
    UIElement& e = root.AddChild(name);
    e.hasImage = true;
    return e;
  }
  UIElement& Mesh(const std::string& name) {
    UIElement& e = root.AddChild(name);
    e.hasMesh = true;
    return e;
  }
  void Frame() { helper.UIUpdate(); }
  Fixture() { UITime::Reset(); }
  ~Fixture() { UITime::Reset(); }
};

std::string Shown(const UIElement& e) { return e.spriteAsset == nullptr ? "none" : e.spriteAsset->name(); }

}  // namespace

TEST(ResourceHelper, AskingTwiceForTheSamePathStartsOneLoadAndALaterPathSupersedesAnEarlierOne) {
  Fixture f;
  UIElement& a = f.Image("a");
  f.helper.LoadSprite(a, "Icons/one");
  f.helper.LoadSprite(a, "Icons/one");
  EXPECT_EQ(f.helper.QueueSize(), 1u);
  EXPECT_TRUE(f.helper.Updating());
  f.Frame();
  EXPECT_EQ(f.source.started, std::vector<std::string>{"Icons/one"});

  // Another path before the first arrives: only the second is put in.
  f.helper.LoadSprite(a, "Icons/two");
  f.Frame();
  f.source.FinishAll();
  f.Frame();
  f.source.FinishAll();
  f.Frame();
  EXPECT_EQ(Shown(a), "Icons/two");
  EXPECT_EQ(a.sprite, "Icons/two");
  EXPECT_EQ(f.source.started, (std::vector<std::string>{"Icons/one", "Icons/two"}));
  // The dropped load was still running: nothing of it was put in or counted.
  EXPECT_TRUE(f.source.unloaded.empty());
  EXPECT_EQ(f.helper.Paths().Count(), 1u);
  EXPECT_EQ(f.helper.QueueSize(), 0u);
  f.Frame();
  EXPECT_FALSE(f.helper.Updating());
}

TEST(ResourceHelper, ALoadReplacedOrCancelledBeforeItStartsLeavesTheQueueAtOnceAndAStartedOneWhenItEnds) {
  Fixture f;
  UIElement& a = f.Image("a");
  UIElement& b = f.Image("b");
  // Replaced and cancelled many times between frames: the queue holds only
  // what is still wanted, in the order it was asked for.
  for (int i = 0; i < 10; ++i) {
    f.helper.LoadSprite(a, "Icons/long-path-a-" + std::to_string(i));
    f.helper.LoadSprite(b, "Icons/long-path-b-" + std::to_string(i));
    f.helper.CancelLoading(b);
  }
  f.helper.LoadSprite(b, "Icons/long-path-b-last");
  EXPECT_EQ(f.helper.QueueSize(), 2u);
  f.Frame();
  EXPECT_EQ(f.source.started, (std::vector<std::string>{"Icons/long-path-a-9", "Icons/long-path-b-last"}));
  // Started, then cancelled: it stays until its load ends, then goes back.
  f.helper.CancelLoading(a);
  EXPECT_EQ(f.helper.QueueSize(), 2u);
  f.source.FinishAll();
  f.Frame();
  EXPECT_EQ(f.helper.QueueSize(), 0u);
  EXPECT_EQ(Shown(a), "Transparent");
  EXPECT_EQ(a.sprite, "");
  EXPECT_EQ(Shown(b), "Icons/long-path-b-last");
  EXPECT_EQ(b.sprite, "Icons/long-path-b-last");
  EXPECT_EQ(f.source.unloaded, (std::vector<std::string>{"texture Icons/long-path-a-9.tex", "sprite Icons/long-path-a-9"}));
  // The reused path buffers carry nothing of the earlier paths.
  f.helper.LoadSprite(a, "P");
  f.Frame();
  f.source.FinishAll();
  f.Frame();
  EXPECT_EQ(a.sprite, "P");
  EXPECT_EQ(f.source.started.back(), "P");
}

TEST(ResourceHelper, SixUncachedPathsStartFourLoadsAndTheFifthWhenFewerThanFourAreMetBeforeIt) {
  Fixture f;
  std::vector<UIElement*> images;
  for (int i = 0; i < 6; ++i) {
    images.push_back(&f.Image("i" + std::to_string(i)));
    f.helper.LoadSprite(*images.back(), "P" + std::to_string(i));
  }
  f.Frame();
  EXPECT_EQ(f.source.started, (std::vector<std::string>{"P0", "P1", "P2", "P3"}));
  f.Frame();
  EXPECT_EQ(f.source.started.size(), 4u);
  // The second finishes: applied and removed, then the fifth starts.
  f.source.loads[1]->done = true;
  f.Frame();
  EXPECT_EQ(Shown(*images[1]), "P1");
  EXPECT_EQ(f.source.started, (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4"}));
  // A load finishing at once is applied in the pass that started it.
  f.source.instant = true;
  f.source.loads[0]->done = true;
  f.Frame();
  EXPECT_EQ(Shown(*images[5]), "P5");
  EXPECT_EQ(f.helper.QueueSize(), 3u);
}

TEST(ResourceHelper, ASpriteShownTwiceStaysUntilBothLetGoThenItsTextureAndCacheEntryGo) {
  Fixture f;
  f.source.instant = true;
  UIElement& a = f.Image("a");
  UIElement& b = f.Image("b");
  f.helper.LoadSprite(a, "Hero/portrait");
  f.Frame();
  // Cached: the second image gets it at once, without a load.
  f.helper.LoadSprite(b, "Hero/portrait");
  EXPECT_EQ(Shown(b), "Hero/portrait");
  EXPECT_EQ(f.source.started.size(), 1u);
  const UITexture* texture = a.spriteAsset->texture();
  EXPECT_EQ(f.helper.References().HoldersOf(texture), 2u);

  f.helper.CancelLoading(a);
  EXPECT_EQ(a.spriteAsset, &f.helper.transparentSprite());
  EXPECT_TRUE(f.source.unloaded.empty());
  EXPECT_EQ(f.helper.Paths().Count(), 1u);
  f.helper.CancelLoading(b);
  EXPECT_EQ(f.source.unloaded, (std::vector<std::string>{"texture Hero/portrait.tex", "sprite Hero/portrait"}));
  EXPECT_EQ(f.helper.Paths().Count(), 0u);
  EXPECT_EQ(f.helper.References().HoldersOf(texture), 0u);
}

TEST(ResourceHelper, EmptyPathsCancelsAndTheDefaultTexture) {
  Fixture f;
  f.source.instant = true;
  UIElement& a = f.Image("a");
  // An empty path shows the transparent sprite.
  f.helper.LoadSprite(a, "");
  EXPECT_EQ(a.spriteAsset, &f.helper.transparentSprite());
  EXPECT_EQ(f.helper.QueueSize(), 0u);

  // Cancelled while its load runs: transparent at once, never put in.
  f.source.instant = false;
  f.helper.LoadSprite(a, "Icons/late");
  f.Frame();
  f.helper.CancelLoading(a);
  EXPECT_EQ(a.spriteAsset, &f.helper.transparentSprite());
  f.source.FinishAll();
  f.Frame();
  EXPECT_EQ(a.spriteAsset, &f.helper.transparentSprite());
  EXPECT_EQ(f.source.unloaded, (std::vector<std::string>{"texture Icons/late.tex", "sprite Icons/late"}));

  // A sprite on the default texture is never counted or unloaded.
  f.source.unloaded.clear();
  f.source.instant = true;
  EXPECT_EQ(f.helper.References().HoldersOf(f.helper.emptySprite().texture()), 1u);
  a.spriteAsset = &f.helper.emptySprite();
  f.helper.CancelLoading(a);
  EXPECT_TRUE(f.source.unloaded.empty());
  EXPECT_EQ(f.helper.References().HoldersOf(f.helper.emptySprite().texture()), 1u);
}

TEST(ResourceHelper, NotReadyWrongKindsAndHoldersThatWentAway) {
  Fixture f;
  // Not ready: the request is dropped and the target cleared.
  f.source.ready = false;
  UIElement& a = f.Image("a");
  f.helper.LoadSprite(a, "Icons/x");
  f.Frame();
  EXPECT_EQ(f.helper.QueueSize(), 0u);
  EXPECT_EQ(a.spriteAsset, &f.helper.transparentSprite());

  // A mesh graphic given a sprite stays empty and the sprite goes back.
  f.source.ready = true;
  f.source.instant = true;
  f.source.wrongKind = true;
  UIElement& m = f.Mesh("m");
  f.helper.LoadMesh(m, "Meshes/class");
  f.Frame();
  EXPECT_EQ(m.mesh, nullptr);
  EXPECT_EQ(f.helper.Paths().Count(), 0u);
  EXPECT_EQ(f.source.unloaded, std::vector<std::string>{"sprite Meshes/class"});

  // Meshes are counted on themselves.
  f.source.wrongKind = false;
  f.source.unloaded.clear();
  f.helper.LoadMesh(m, "Meshes/warrior");
  f.Frame();
  ASSERT_NE(m.mesh, nullptr);
  EXPECT_EQ(m.mesh->name(), "Meshes/warrior");

  // An element destroyed without letting go is pruned at the next check.
  UIElement& gone = f.Mesh("gone");
  f.helper.LoadMesh(gone, "Meshes/warrior");
  EXPECT_EQ(f.helper.References().HoldersOf(m.mesh), 2u);
  f.root.RemoveChild(&gone);
  f.helper.CancelLoading(m);
  EXPECT_EQ(f.source.unloaded, std::vector<std::string>{"mesh Meshes/warrior"});

  // A load whose target went away before it finished is not applied.
  f.source.instant = false;
  f.source.unloaded.clear();
  UIElement& short_lived = f.Image("short");
  f.helper.LoadSprite(short_lived, "Icons/y");
  f.Frame();
  f.root.RemoveChild(&short_lived);
  f.source.FinishAll();
  f.Frame();
  EXPECT_EQ(f.helper.QueueSize(), 0u);
  EXPECT_EQ(f.helper.Paths().Count(), 0u);
  EXPECT_EQ(f.source.unloaded, (std::vector<std::string>{"texture Icons/y.tex", "sprite Icons/y"}));
}

TEST(ResourceHelper, ReportListsQueueHoldersAndCachedAssets) {
  Fixture f;
  f.source.instant = true;
  UIElement& a = f.Image("a");
  f.helper.LoadSprite(a, "Icons/one");
  f.Frame();
  const std::string rule = "--------------------------------------\n";
  const std::string expected = ">>>>> operations: 0\n"
                               "============Reference Helper==========\n"
                               "refs: 2\n" +
                               rule + "Asset: UISprite\n    ArvWindowResourceHelper 0\n" + rule +
                               "Asset: Icons/one.tex\n    a " + std::to_string(a.InstanceId()) + "\n" + rule +
                               "==============Path Helper=============\n"
                               "loaded objects: 1\n" +
                               rule + "Icons/one(1) UISprite\nIcons/one\n" + rule;
  EXPECT_EQ(f.helper.ToString(), expected);
}

TEST(ResourceHelper, ExtensionsGoThroughTheInstanceAndBundlesUnloadWhole) {
  Fixture f;
  f.source.instant = true;
  UIElement& a = f.Image("a");
  EXPECT_EQ(&WindowResourceHelperExtensions::LoadSprite(a, "Icons/ext"), &a);
  f.Frame();
  EXPECT_EQ(Shown(a), "Icons/ext");
  EXPECT_EQ(&WindowResourceHelperExtensions::CancelLoading(a), &a);
  EXPECT_EQ(a.spriteAsset, &f.helper.transparentSprite());
  BundleHelper none;
  none.Unload();
  BundleHelper preview;
  preview.bundle = "heroes/preview";
  preview.Unload();
  EXPECT_EQ(f.source.bundles, std::vector<std::string>{"heroes/preview"});
}

// A shape the layouts rasterise ("UI/dot" of content/ui/Layouts.xml) is no
// bundle's asset: the image names it at once, no load starts, and a load
// of another sprite still waiting for that image is dropped.
TEST(ResourceHelper, ALayoutShapeSpriteIsShownByNameWithoutALoad) {
  Client::UI::WindowLayouts::LoadBuiltin();
  ASSERT_NE(Client::UI::WindowLayouts::Sprite("UI/dot"), nullptr);
  Fixture f;
  UIElement& a = f.Image("a");
  f.helper.LoadSprite(a, "Icons/late");
  f.helper.LoadSprite(a, "UI/dot");
  f.Frame();
  f.source.FinishAll();
  f.Frame();
  EXPECT_TRUE(f.source.started.empty());
  EXPECT_EQ(a.sprite, "UI/dot");
  EXPECT_TRUE(a.enabledGraphic);
  EXPECT_EQ(f.helper.QueueSize(), 0u);
}
