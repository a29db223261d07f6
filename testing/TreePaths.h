// The folders of the source tree and of the build that tests read data from.
// Every target linking lib_testing includes this first (-include): the paths
// live in one generated source of the build folder (TreePaths.cpp.in), not in
// the compile flags, so the same test sources give the same objects in every
// clone and a compiler cache shares them between clones.
#pragma once

namespace Testing::TreePaths {

const char* SourceDir();        // the checkout
const char* FuzzDir();          // <checkout>/fuzz: corpora and regressions
const char* ContentSourceDir(); // <checkout>/content: the sample content's sources
const char* ContentDir();       // <build>/content: the content compiled by the build

}  // namespace Testing::TreePaths

#define CLIENT_SOURCE_DIR (::Testing::TreePaths::SourceDir())
#define CLIENT_FUZZ_DIR (::Testing::TreePaths::FuzzDir())
#define CLIENT_CONTENT_SOURCE_DIR (::Testing::TreePaths::ContentSourceDir())
#define CLIENT_CONTENT_DIR (::Testing::TreePaths::ContentDir())
#define CLIENT_CONTENT_BUILD_DIR (::Testing::TreePaths::ContentDir())
