/*
 * Exercises factories and the global table they register in: making, copying and destroying
 * objects, look-up by name and by dynamic class, folding of older spellings, stacking of equal
 * names, and reported failures. The factories built here are locals or heap objects freed within
 * their test, so what the table holds follows from their lifetimes and nothing is left behind for
 * the next test.
 */
#include "libs/io/factory.h"

#include <gtest/gtest.h>

#include <memory>

#include "libs/io/io_test_support.h"
#include "libs/io/object_stream_test_support.h"

namespace orvan {
namespace {

using io::test::Leaf;
using io::test::Node;
using testing_support::CaptureSink;

// A minimal stream object whose one field shows whether a copy took over its source's state. Its
// stream methods do nothing.
class Widget : public io::Object {
 public:
  int size = 3;
  void write(io::OStream&) const override {}
  void read(io::IStream&) override {}
};

// Adds nothing to Widget except a type of its own, which lets look-ups by class tell the two
// apart.
class Gadget : public Widget {};

TEST(Factory, CreatesCopiesAndDestroys) {
  Factory<Widget> factory("class orvan::Widget");
  EXPECT_EQ(factory.name(), "class orvan::Widget");
  // The void* is the address of the io::Object part, so the way back to Widget goes through
  // io::Object. A direct cast would be wrong wherever the two addresses differ.
  auto* made = static_cast<Widget*>(static_cast<io::Object*>(factory.create_obj()));
  // 11 differs from the default of 3, so a copy that was merely default-constructed would fail the
  // check below.
  made->size = 11;
  void* memory = factory.allocate();
  ASSERT_NE(memory, nullptr);
  auto* copy = static_cast<Widget*>(
      static_cast<io::Object*>(factory.uninitialized_copy(memory, static_cast<io::Object*>(made))));
  EXPECT_EQ(copy->size, 11);
  EXPECT_EQ(factory.uninitialized_copy(nullptr, made), nullptr);
  factory.destroy(made);
  // The copy sits in memory from allocate(), which comes from operator new, so destroy() can
  // delete it just like an object from create_obj().
  factory.destroy(static_cast<io::Object*>(copy));
  factory.destroy(nullptr);
}

// The private-record style: the state behind a unique_ptr, no copy.
class Holder : public io::Object {
 public:
  Holder() : record_(std::make_unique<int>(5)) {}
  int value() const { return *record_; }
  void write(io::OStream&) const override {}
  void read(io::IStream&) override {}

 private:
  std::unique_ptr<int> record_;
};

TEST(Factory, AClassThatCannotBeCopiedIsMadeButNotCopied) {
  CaptureSink sink;
  Factory<Holder> factory("class orvan::Holder");
  EXPECT_EQ(find_factory("class orvan::Holder"), &factory);
  auto* made = static_cast<Holder*>(static_cast<io::Object*>(factory.create_obj()));
  EXPECT_EQ(made->value(), 5);
  void* memory = factory.allocate();
  ASSERT_NE(memory, nullptr);
  // The refusal comes before anything is built in the block. It is therefore still raw memory and
  // goes back through operator delete; destroy() would run a destructor on an object that does not
  // exist.
  EXPECT_THROW(factory.uninitialized_copy(memory, static_cast<io::Object*>(made)), FactoryExc);
  ::operator delete(memory);
  factory.destroy(static_cast<io::Object*>(made));
}

TEST(Factory, TableLooksUpByNameAndByClass) {
  EXPECT_EQ(find_factory(Leaf::factory_name), &io::test::leaf_factory);
  EXPECT_EQ(find_factory(std::string(Node::factory_name)), &io::test::node_factory);
  EXPECT_EQ(find_factory("class orvan::io::test::Nothing"), nullptr);
  EXPECT_EQ(find_factory(""), nullptr);
  EXPECT_EQ(find_factory(static_cast<const char*>(nullptr)), nullptr);

  Leaf leaf;
  const io::Object* object = &leaf;
  EXPECT_STREQ(factory_name_of(object), Leaf::factory_name);
  EXPECT_STREQ(factory_name_of(nullptr), "");
  // Widget factories in the other tests live no longer than those tests, so the class has no
  // factory here.
  Widget unregistered;
  EXPECT_STREQ(factory_name_of(&unregistered), "");
  {
    // The dynamic class counts, not the static one.
    Factory<Gadget> gadgets("class orvan::Gadget");
    Gadget gadget;
    const Widget& as_widget = gadget;
    EXPECT_STREQ(factory_name_of(&as_widget), "class orvan::Gadget");
    EXPECT_EQ(factory_of(as_widget), &gadgets);
  }
}

TEST(Factory, OlderNamespaceSpellingsFoldToShortForms) {
  // The second row needs one rule twice, the third needs three different rules, and the last has a
  // single colon and so matches none.
  struct Case {
    std::string name;
    std::string folded;
    bool changed;
  } cases[] = {
      {"class orvan::graphics::Key", "class orvan::g::Key", true},
      {"windows::a<windows::b>", "win::a<win::b>", true},
      {"mathematics::scene_graph::direct3d::x", "math::sg::d3d::x", true},
      {"class orvan::g::Key", "class orvan::g::Key", false},
      {"graphics:", "graphics:", false},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(fold_factory_name(name), c.changed) << c.name;
    EXPECT_EQ(name, c.folded);
  }

  // Registered under the short spelling only. The older spelling misses at first, is folded in
  // both places where it occurs, and then hits.
  Factory<Widget> key("class orvan::g::LinearInterpolator<struct orvan::g::LinearKey<float> >");
  EXPECT_EQ(
      find_factory(
          "class orvan::graphics::LinearInterpolator<struct orvan::graphics::LinearKey<float> >"),
      &key);
  // This name folds as well, but the folded form is not registered either.
  EXPECT_EQ(find_factory("class orvan::graphics::Other"), nullptr);
}

TEST(Factory, RegistrationsOfOneNameStack) {
  const char* name = "class orvan::Stacked";
  // Heap objects let the test choose the order of destruction; locals would always go newest
  // first.
  auto* first = new Factory<Widget>(name);
  auto* second = new Factory<Gadget>(name);
  EXPECT_EQ(find_factory(name), second);
  EXPECT_EQ(second->older(), first);
  delete second;
  EXPECT_EQ(find_factory(name), first);
  delete first;
  EXPECT_EQ(find_factory(name), nullptr);

  // Out of order: the newest keeps answering and nothing dangles.
  first = new Factory<Widget>(name);
  second = new Factory<Gadget>(name);
  auto* third = new Factory<Gadget>(name);
  // Takes out the middle of the chain third, second, first, so third must now link to first.
  delete second;
  EXPECT_EQ(find_factory(name), third);
  EXPECT_EQ(third->older(), first);
  // Removing the oldest entry leaves the head in place and ends its chain with null.
  delete first;
  EXPECT_EQ(find_factory(name), third);
  EXPECT_EQ(third->older(), nullptr);
  delete third;
  EXPECT_EQ(find_factory(name), nullptr);
}

TEST(Factory, UnnamedFactoriesStayOutOfTheTable) {
  // The Leaf and Node factories are registered already, so the size is compared with a starting
  // count and not with zero.
  const std::size_t before = global_factory_table().size();
  {
    Factory<Widget> unnamed("");
    EXPECT_EQ(global_factory_table().size(), before);
    Widget widget;
    // The factory does know its type, but without a name it is not entered by type either.
    EXPECT_STREQ(factory_name_of(&widget), "");
  }
  EXPECT_EQ(global_factory_table().size(), before);
}

// Overrides just the pure virtual methods, so uninitialized_copy() stays the base version that
// refuses. It passes no name and is thus not entered in the table.
class BlockFactory : public AbstractFactory {
 public:
  void* allocate() override { return nullptr; }
  void destroy(void*) override {}
  void* create_obj() override { return nullptr; }
};

TEST(Factory, FailuresAreReportedAndThrown) {
  CaptureSink sink;
  try {
    throw_factory_exception("class orvan::Missing");
    FAIL() << "no exception";
  } catch (const FactoryExc& e) {
    EXPECT_STREQ(e.what(), "Factory<class orvan::Missing> not found");
    EXPECT_EQ(e.text(), "class orvan::Missing");
    EXPECT_EQ(e.code(), 0);
  }
  BlockFactory blocks;
  int memory = 0;
  try {
    blocks.uninitialized_copy(&memory, &memory);
    FAIL() << "no exception";
  } catch (const FactoryExc& e) {
    EXPECT_STREQ(e.what(),
                 "o::Factory::uninitialized_copy(): The factory does not support this method.");
  }
  // One entry for each of the two failures above: they are reported to the log as well as thrown.
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0].channel, "exception");
  EXPECT_NE(sink.entries[0].text.find("orvan::throw_factory_exception"), std::string::npos);
  EXPECT_NE(sink.entries[0].text.find("Factory<class orvan::Missing> not found"),
            std::string::npos);
}

}  // namespace
}  // namespace orvan
