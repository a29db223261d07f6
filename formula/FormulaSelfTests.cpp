// Registers the formula language's self tests with the in-program runner, in
// one place so that their order within module "formula" is fixed.

#include "core/ut/UnitTest.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/TokenMatches.h"
#include "formula/compiler/Tokenizer.h"
#include "formula/selftests/QuillUT.h"

namespace Quill {
namespace {

using Compiler::Compiler;

const UT::UTRegistrar sCoreUT("formula", UT::UTAttribute("Quill Core functionality"), &Quill_Core_UT::UT_Core);
const UT::UTRegistrar sExtUT("formula", UT::UTAttribute("Quill Ext functionality"), &Quill_Ext_UT::UT_Core);
const UT::UTRegistrar sBitwiseUT("formula", UT::UTAttribute("Quill Bitwise"), &Quill_Ext_UT::UT_Bitwise);
const UT::UTRegistrar sTopologyUT("formula", UT::UTAttribute("ExpressionTopology"),
                                  &Compiler::ExpressionTopology::UT);
const UT::UTRegistrar sPretokenizerUT("formula", UT::UTAttribute("Pretokenizer"), &Compiler::Tokenizer::UT_pre);
const UT::UTRegistrar sTokenizerUT("formula", UT::UTAttribute("Tokenizer"), &Compiler::Tokenizer::UT);

}  // namespace
}  // namespace Quill
