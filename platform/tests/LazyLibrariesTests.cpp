// Libraries opened on their first call: the executable does not name them
// among the libraries it needs, a call through a stub reaches the library's
// own function, and the library is in the process once called.

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <link.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The DT_NEEDED names of the executable itself.
std::vector<std::string> NeededOfExecutable() {
  std::vector<std::string> needed;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* out = static_cast<std::vector<std::string>*>(data);
        const ElfW(Dyn)* dynamic = nullptr;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_DYNAMIC) {
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
          }
        }
        if (dynamic == nullptr) return 1;
        const char* strings = nullptr;
        for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
          if (d->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
        }
        if (strings == nullptr) return 1;
        for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
          if (d->d_tag == DT_NEEDED) out->emplace_back(strings + d->d_un.d_val);
        }
        return 1;  // the executable comes first: stop there
      },
      &needed);
  return needed;
}

bool Loaded(const char* prefix) {
  struct Search {
    const char* prefix;
    bool found;
  } search{prefix, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const char* name = info->dlpi_name != nullptr ? std::strrchr(info->dlpi_name, '/') : nullptr;
        name = name != nullptr ? name + 1 : info->dlpi_name;
        if (name != nullptr && std::strncmp(name, s->prefix, std::strlen(s->prefix)) == 0) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

TEST(LazyLibraries, TheExecutableNeedsNoneOfThemAndACallOpensIt) {
  const std::vector<std::string> needed = NeededOfExecutable();
  ASSERT_FALSE(needed.empty()) << "the executable names the libraries it needs";
  for (const std::string& name : needed) {
    for (const char* lazy : {"libSDL2", "libcurl", "libsecret", "libglib", "libgio", "libstb"}) {
      EXPECT_NE(name.rfind(lazy, 0), 0u) << name << " is linked, not opened on first use";
    }
  }
  // A call through the stub is the library's own answer.
  SDL_version version{};
  SDL_GetVersion(&version);
  EXPECT_EQ(version.major, SDL_MAJOR_VERSION);
  EXPECT_TRUE(Loaded("libSDL2-2.0.so"));
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(curl, nullptr);
  EXPECT_EQ(curl->version_num >> 16, unsigned(LIBCURL_VERSION_MAJOR));
  EXPECT_TRUE(Loaded("libcurl.so"));
  // A function pointer taken through the stub calls the library as well.
  const char* (*name)() = &SDL_GetPlatform;
  EXPECT_STREQ(name(), "Linux");
}

}  // namespace
