// Typed tree construction: the types, targets and rewrites that building a
// node gives, read from prefix text.
#include <gtest/gtest.h>

#include <string>

#include "codegen/model/build.h"
#include "codegen/model/progstate.h"
#include "codegen/model/ptrtargets.h"
#include "codegen/model/symbols.h"
#include "codegen/model/tests/model_support.h"
#include "codegen/model/treetext.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "common/vector.h"

namespace {

// S1 packs a 3-bit and a 5-bit field into byte 0 and puts its long at offset 1. That offset is
// what the ". _s 2" and member-address cases expect.
const char DECLARATIONS[] =
    "[v _x `i 1 e ] [v _y `i 1 e ] [v _l `l 1 e ] [v _uc `uc 1 e ] [v _p `*c 1 e ] [v _q `*i 1 e ] "
    "[v _f `(i 0 e`i`i ] [v _g `(i 0 e ] [v _v `(v 0 e`c ] "
    "[s S1 :3 `ui 1 :5 `ui 1 `l 1 ] [v _s `S1 1 e ] [c E2 4 9 .. ]";

class BuildTest : public testing::Test {
 protected:
  void SetUp() override {
    fresh_model();
    read_records(DECLARATIONS);
  }
  // Parses prefix text and renders it with each node's type after a colon, such as "+:i _x:i
  // _y:i". The tree is then freed.
  std::string built(const char *text) {
    tree_node *t = read_expression(text);
    std::string out = tree_typed_text(t);
    tree_free(t);
    return out;
  }
};

// Building also rewrites. "- _x -U _y" becomes a sum, "*U &U _x" cancels to _x, and a ?: with a
// constant condition keeps only the chosen side. Pointer steps over char are not scaled, and the
// long 2 becomes an int.
TEST_F(BuildTest, TypesOfOperators) {
  const stage_case cases[] = {
      {"< _x _y", "<:b _x:i _y:i"},
      {"&& _x _l", "&&:b _x:i _l:l"},
      {"+ _x _y", "+:i _x:i _y:i"},
      {"# _l", "4`l"},
      {"#T _x", "#T:ui _x:i"},
      {"+ _p -> 3 `i", "+:*c _p:*c 3`i"},
      {"+ -> 3 `i _p", "+:*c 3`i _p:*c"},
      {"- _p _p", "-:i _p:*c _p:*c"},
      {"- _p -> 2 `l", "-:*c _p:*c 2`i"},
      {"- _x -U _y", "+:i _x:i _y:i"},
      {"*U &U _x", "_x:i"},
      {"&U *U _q", "_q:*i"},
      {"; _l _x", ";:i _l:l _x:i"},
      {"? -> 1 `i : _x _y", "_x:i"},
      {"? -> 0 `i : _x _y", "_y:i"},
      {"? _x : _p -> 0 `*c", "?:*c _x:i ::*c _p:*c 0`*c"},
      {":s 3", "&U:*Cuc STR_3:C[0]uc"},
      {". `E2 1", "9`E2"},
      {". `S1 2", "1`l"},
      {". _s 2", ".:l _s:S1 1`x"},
      {". _s 1", "BITFIELD:ui .:ui _s:S1 0`x"},
      {"&U . _s 2", "+:*l &U:*S1 _s:S1 1`ux"},  // &*(&s + 1) is the sum
  };
  for (const stage_case &c : cases) EXPECT_EQ(built(c.input), c.expected) << c.input;
}

TEST_F(BuildTest, ConstantConversions) {
  tree_node *t = read_expression("-> 32 `*c");
  EXPECT_EQ(t->op, OP_CONST) << "a constant address is no conversion node";
  EXPECT_EQ(t->value, 32);
  ASSERT_NE(t->targets, nullptr);
  EXPECT_EQ(vec_size(t->targets->targets), 1u) << "one whole-area target";
  EXPECT_EQ(t->indir, 1u) << "its value is what the set holds, the area, as a pointer's is";
  EXPECT_EQ(type_size(t->type), 2u) << "sized from that target";
  tree_free(t);
  t = read_expression("-> 4660 `*(v");
  ASSERT_NE(t->targets, nullptr);
  symbol *target = static_cast<ptr_targets *>(vec_get(t->targets->targets, 0))->owner;
  EXPECT_STREQ(target->name, "Absolute_function");
  EXPECT_EQ(target->address, 4660u);
  tree_free(t);
  // 200 does not fit a signed char, so it wraps to 200 - 256 = -56.
  EXPECT_EQ(built("-> 200 `c"), "-56`c");
  // A conversion of a non-constant operand stays a conversion node.
  EXPECT_EQ(built("-> _x `l"), "->:l _x:i `l");
}

// A null function pointer, however it is written, reaches no function: a
// pointer it is stored in, passed as or chosen among keeps only the
// functions it is given.
TEST_F(BuildTest, NullFunctionPointersReachNothing) {
  // Both spellings of a null function pointer leave the node with no target set. Three pointers
  // then take null beside &_r, directly or through ?:, and after propagation each reaches _r
  // alone.
  read_records("[v _fp `*(i 1 e ] [v _gp `*(i 1 e ] [v _hp `*(i 1 e ] [v _r `(i 0 e ]");
  for (const char *text : {"-> 0 `*(i", "-> -> 0 `*v `*(i"}) {
    tree_node *t = read_expression(text);
    EXPECT_EQ(t->targets, nullptr) << text;
    tree_free(t);
  }
  for (const char *text : {"= _fp -> 0 `*(i", "= _fp &U _r", "= _gp ? _x : -> 0 `*(i &U _r",
                           "= _hp ? _x : &U _r -> -> 0 `*v `*(i"})
    tree_free(read_expression(text));
  sym_propagate_targets();
  for (const char *name : {"_fp", "_gp", "_hp"}) {
    ptr_targets *set = sym_ptr_targets(sym_find(name));
    ASSERT_EQ(vec_size(set->targets), 1u) << name;
    EXPECT_EQ(static_cast<ptr_targets *>(vec_get(set->targets, 0))->owner, sym_find("_r")) << name;
  }
}

// A pointer read through a constant address points where the values of the
// area point (nothing known here), never into the area itself: a null
// pointer to const pointers must not make what is read through it a
// pointer to program memory.
TEST_F(BuildTest, PointersReadThroughAConstantAddressAreNotTheArea) {
  // Storing the null constant makes _pc reach the ROM area. Reading through _pc, or through the
  // constant itself, gives _pr and _p empty target sets.
  read_records("[v _pc `*C*c 1 e ] [v _pr `*c 1 e ]");
  for (const char *text : {"= _pc -> 0 `*C*c", "= _pr *U _pc", "= _p *U -> 0 `*C*c"}) tree_free(read_expression(text));
  sym_propagate_targets();
  ptr_targets *area = sym_ptr_targets(sym_find("_pc"));
  ASSERT_EQ(vec_size(area->targets), 1u) << "the constant's area";
  const symbol *owner = static_cast<ptr_targets *>(vec_get(area->targets, 0))->owner;
  ASSERT_NE(owner, nullptr) << "the area, not a set of its own";
  EXPECT_STREQ(owner->name, "ROM");
  EXPECT_EQ(vec_size(sym_ptr_targets(sym_find("_pr"))->targets), 0u);
  EXPECT_EQ(vec_size(sym_ptr_targets(sym_find("_p"))->targets), 0u);
}

TEST_F(BuildTest, SizeofIsACompilerMadeConstant) {
  tree_node *t = read_expression("# _s");
  EXPECT_EQ(t->op, OP_CONST);
  // 1 byte of bit-fields plus the 4-byte long gives 5. TF_MADE_CONST marks the constant as one the
  // builder made, not one the source wrote.
  EXPECT_EQ(t->value, 5) << "two bit-fields share a byte";
  EXPECT_TRUE(t->flags & TF_MADE_CONST);
  tree_free(t);
}

// A structure the file never defines has no size: a step over it or its
// size is an error, never a silent 0.
TEST_F(BuildTest, SizeofAStructureNeverDefinedIsAnError) {
  // S9 appears only behind a pointer and is never defined. The captured lines are cleared before
  // each expression, so only that expression's messages count.
  read_records("[v _u `*S9 1 e ] ");
  captured_lines().clear();
  tree_node *t = read_expression("# `S9");
  EXPECT_EQ(captured_numbers(), std::vector<unsigned>{3324});
  tree_free(t);
  captured_lines().clear();
  t = read_expression("# _s");
  EXPECT_EQ(captured_numbers(), std::vector<unsigned>{}) << "a defined structure has its size";
  tree_free(t);
}

TEST_F(BuildTest, AssignmentToANeverUsedObjectIsItsValue) {
  sym_find("_x")->flags |= SYM_NEVER_USED;
  // Once _x is never used, x = y + 1 reduces to y + 1. The store to a used _y stays, narrowing and
  // all.
  EXPECT_EQ(built("= _x + _y -> 1 `i"), "+:i _y:i 1`i");
  EXPECT_EQ(built("= _y _l"), "=:i _y:i _l:l");
}

TEST_F(BuildTest, CallsBindTheirArguments) {
  // Arguments bind in reverse order at offsets 2 and 0 of _f's parameter area ?_f. The one-byte
  // _uc goes to %1, and the side assignment runs first under ";".
  EXPECT_EQ(built("( _f (2 , _x _y"),
            "(:i _f:(i {=:i *U:i +:*i &U:*i ?_f:i 2`ux _y:i | =:i *U:i +:*i &U:*i ?_f:i 0`ux _x:i}");
  EXPECT_EQ(built("( _g .."), "(:i _g:(i {}");
  // Side parts of arguments run before the call.
  EXPECT_EQ(built("( _v (1 ; = _y -> 1 `i _uc"), ";:v =:i _y:i 1`i (:v _v:(v {=:c %1 _uc:uc}");
  tree_node *call = read_expression("( _g ..");
  EXPECT_EQ(call->callee, sym_find("_g"));
  EXPECT_EQ(call->right->op, OP_CALLARGS);
  tree_free(call);
}

TEST_F(BuildTest, VariableArgumentBuiltins) {
  // Both builtins are marked inline. The "{" opens _h's body, so ___va_start takes the 4-byte area
  // ?_h and points at its end, offset 4. va_arg yields the old pointer while stepping it by the
  // int size, 2.
  read_records(
      "[v ___va_arg `(*i 0 e ] [v ___va_start `(*c 0 e ] [v _ap `*i 1 e ] "
      "[v _h `(v 1 e1v`c`l ] { [v _k `c 1 p ] [v _m `l 1 p ] ");
  sym_find("___va_arg")->flags2 |= SYM2_INLINE;
  sym_find("___va_start")->flags2 |= SYM2_INLINE;
  EXPECT_EQ(built("( ___va_arg (1 _ap"), "++:*i _ap:*i 2`i") << "the old pointer, advanced by 2";
  EXPECT_EQ(built("( ___va_start .."), "+:*uc &U:*uc ?_h:[4]uc 4`ux") << "after the fixed parameters in memory";
  read_records("}");
}

// The const _k is replaced by its initial 5, but its address keeps the object.
TEST_F(BuildTest, KnownValuesOfObjects) {
  read_records("[v _k `Ci 1 e ] [v _z `i 1 e ] [v _w `i 1 e ] ");
  symbol *k = sym_find("_k"), *z = sym_find("_z"), *w = sym_find("_w");
  k->init = tree_const_typed(5, type_int());
  EXPECT_EQ(built("+ _k _x"), "+:i 5`i _x:i") << "a constant object is its value";
  EXPECT_EQ(built("&U _k"), "&U:*Ci _k:Ci") << "its address stays";
  z->object_list = OBJ_UNINITIALISED;
  w->object_list = OBJ_INITIALISED;
  w->init = tree_const_typed(7, type_int());
  EXPECT_EQ(built("+ _z _w"), "+:i _z:i _w:i");
  // Substitution waits for final_alloc_entered. From then on, _z and _w give their first values, 0
  // and 7, until _w is marked assigned or _z has its address taken.
  model.final_alloc_entered = true;
  EXPECT_EQ(built("+ _z _w"), "+:i 0`i 7`i") << "never-written objects keep their first values";
  w->flags |= SYM_ASSIGNED;
  EXPECT_EQ(built("+ _z _w"), "+:i 0`i _w:i");
  z->flags2 |= SYM2_ADDRESS_TAKEN;
  EXPECT_EQ(built("+ _z _x"), "+:i _z:i _x:i");
  model.final_alloc_entered = false;
  // The test made these initialisers, so it frees and nulls them itself.
  tree_free(k->init);
  tree_free(w->init);
  k->init = w->init = nullptr;
}

// With mach_alloc_entered set, a cast between unrelated structure pointers stays in the tree but
// draws 1264. Two reads of the never-assigned auto _t, both after one next_position, give 1257
// once. After pointGraphCompleted, dereferencing _q with no targets gives 1230.
TEST_F(BuildTest, LateDiagnostics) {
  read_records("[s S3 `i 1 ] [s S4 `l 1 ] [v _a3 `*S3 1 e ] { [v _t `i 1 a ] ");
  model.mach_alloc_entered = true;
  next_position();
  captured_lines().clear();
  EXPECT_EQ(built("-> _a3 `*S4"), "->:*S4 _a3:*S3 `*S4");
  EXPECT_EQ(captured_numbers(), std::vector<unsigned>{1264});
  next_position();
  captured_lines().clear();
  built("+ _t _x");
  built("+ _t _x");
  EXPECT_EQ(captured_numbers(), std::vector<unsigned>{1257}) << "an auto read but never assigned, once";
  model.mach_alloc_entered = false;
  pointGraphCompleted = true;
  next_position();
  captured_lines().clear();
  built("*U _q");
  EXPECT_EQ(captured_numbers(), std::vector<unsigned>{1230});
  pointGraphCompleted = false;
  read_records("} ");
}

// A pointer with no known targets is named as the source writes it: a
// parameter after its function, a static's renamed for a clash as well.
TEST_F(BuildTest, PointersWithoutTargetsAreNamedAsWritten) {
  pointGraphCompleted = true;
  // Returns the one captured line of the dereference, or an empty string when there is none or
  // more than one.
  auto named = [&](const char *pointer) {
    next_position();
    captured_lines().clear();
    built((std::string("*U ") + pointer).c_str());
    return captured_lines().size() == 1 ? captured_lines()[0] : std::string();
  };
  read_records("[v _g `*Cuc 1 e ] [v _first `(uc 1 e ] { [v _p `*Cuc 1 r1 ] ");
  EXPECT_NE(named("_p").find("\"first@p\""), std::string::npos) << named("_p");
  EXPECT_NE(named("_g").find("\"g\""), std::string::npos) << named("_g");
  read_records("} [v _second `(uc 1 s ] ");
  symbol *clash = sym_new();
  sym_set_names(clash, "_second");
  clash->sclass = SC_EXTERN;
  sym_check_static_clash(clash);
  ASSERT_STRNE(sym_find("_second")->name, "_second") << "the static is renamed";
  read_records("{ [v _q `*Cuc 1 r1 ] ");
  // Even after the static is renamed, its parameter is still named "second@q", as written.
  EXPECT_NE(named("_q").find("\"second@q\""), std::string::npos) << named("_q");
  pointGraphCompleted = false;
  read_records("} ");
}

// Member access becomes a dereference of &s + 1, the long's byte offset.
TEST_F(BuildTest, MemberAddress) {
  tree_node *t = read_expression(". _s 2");
  t = tree_member_address(t);
  EXPECT_EQ(tree_typed_text(t), "*U:l +:*S1 &U:*S1 _s:S1 1`ux");
  tree_free(t);
}

TEST_F(BuildTest, ConversionHelpers) {
  // The index type keeps 16 bits: 70000 - 65536 = 4464.
  tree_node *c = tree_const_typed(70000, type_index());
  EXPECT_EQ(tree_text(c), "4464`x");
  tree_free(c);
  tree_node *x = read_expression("-> -> _uc `i `l");
  tree_node *conv = tree_convert_to(x, type_long());
  EXPECT_EQ(tree_typed_text(conv), "->:l ->:i _uc:uc `i `l") << "a sign change is kept";
  tree_free(conv);
  tree_node *narrowing = tree_convert_to(read_expression("-> _l `uc"), type_int());
  EXPECT_EQ(tree_typed_text(narrowing), "->:i ->:uc _l:l `uc `i") << "narrowing conversions change the value and stay";
  tree_free(narrowing);
}

}  // namespace
