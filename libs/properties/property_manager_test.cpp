/*
 * Runs small property trees through linking, value changes, removal, saving and teardown, and
 * checks what is left in the groups and who was told. A typical test builds groups, changes one
 * property or removes one group, then compares recorded texts, link tables or flags. Changes are
 * watched from two sides: updaters registered under a property name receive the new text, and a
 * listener on the manager logs events. File access is replaced by a manager that only logs the
 * paths it is given.
 */
#include "libs/properties/property_manager.h"

#include <gtest/gtest.h>

#include "libs/properties/property_holder.h"

namespace orvan::properties {
namespace {

// Counts load and save calls instead of touching files.
class CountingManager : public PropertyManager {
 public:
  // Saving has to happen here: once the base destructor runs, the virtual call no longer reaches
  // this class's save. A successful save clears the modified flag, so the base destructor's own
  // attempt then returns early.
  ~CountingManager() override { save_if_modified(); }
  bool load(const char* path) override {
    loaded.push_back(path);
    // Adding the group and the property marks the manager modified; load_file clears that flag
    // after load returns.
    add_group("root/loaded")->add_property(std::make_shared<Property>("a", "1"));
    return true;
  }
  bool save(const char* path) override {
    saved.push_back(path);
    return true;
  }
  std::vector<std::string> loaded;
  std::vector<std::string> saved;
};

// Logs events as text in the order they arrive, so one comparison checks both which events came
// and their sequence. It must outlive its registration, as the manager keeps a bare pointer.
class RecordingEvents : public PropertyManagerEvents {
 public:
  void on_group_added(Properties* group) override { log.push_back("group " + group->name()); }
  void on_property_changed(Property* p) override { log.push_back("changed " + p->name()); }
  void on_holder_added(PropertyHolder*) override { log.push_back("holder+"); }
  void on_holder_removed(PropertyHolder*) override { log.push_back("holder-"); }
  std::vector<std::string> log;
};

// The group's map owns the property; the returned pointer is good only while the property stays in
// the group or is shared elsewhere.
Property* add(Properties* group, const std::string& name, const std::string& value) {
  auto property = std::make_shared<Property>(name, value);
  group->add_property(property);
  return property.get();
}

// Records the texts an updater receives.
std::shared_ptr<PropertyValueUpdater<std::string>> recorder(std::vector<std::string>& seen) {
  // The lambda holds a reference to the vector, so no change may reach this updater after the
  // vector is gone.
  return std::make_shared<PropertyValueUpdater<std::string>>(
      [&seen](std::string text) { seen.push_back(text); });
}

TEST(PropertyManager, SetValueWithSameTextChangesNothing) {
  PropertyManager manager;
  Properties* group = manager.add_group("root/bugs");
  Property* speed = add(group, "speed", "3");
  std::vector<std::string> seen;
  // The group uses the holder only as a key of its updater table and does not dereference it, so
  // null will do here.
  group->add_updater("speed", nullptr, recorder(seen));
  // Building the tree has already set the flag; it is cleared so that the checks below see only
  // the effect of set_value.
  manager.set_modified(false);

  speed->set_value("3");
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(manager.modified());

  speed->set_value("4");
  EXPECT_EQ(seen, std::vector<std::string>{"4"});
  EXPECT_TRUE(manager.modified());
}

TEST(PropertyManager, LookUpFallsBackToLinkedGroupsButOwnPropertyWins) {
  PropertyManager manager;
  Properties* button = manager.add_group("root/button");
  Properties* style = manager.add_group("root/style");
  add(style, "font", "style_font");
  add(style, "color", "1; 2; 3");
  add(button, "font", "own_font");

  // Without links the search ends at the group's own properties, although another group of the
  // manager has the name.
  EXPECT_EQ(button->find_property("color"), nullptr);
  EXPECT_EQ(button->link("root/style"), style);
  EXPECT_EQ(button->link("root/style"), style);  // a second link is the same one
  EXPECT_EQ(button->find_property("color")->value(), "1; 2; 3");
  EXPECT_EQ(button->find_property("font")->value(), "own_font");
  EXPECT_EQ(button->find_own_property("color"), nullptr);
  EXPECT_TRUE(style->linking_groups().count(button));

  EXPECT_EQ(button->link("root/nothing"), nullptr);
  EXPECT_EQ(button->unlink("root/style"), style);
  EXPECT_EQ(button->find_property("color"), nullptr);
  EXPECT_TRUE(style->linking_groups().empty());
  // The first unlink erased the entry in links_, so there is nothing left to return.
  EXPECT_EQ(button->unlink("root/style"), nullptr);
}

TEST(PropertyManager, ChangingALinkPropertyRelinksAndReappliesTheNewGroup) {
  PropertyManager manager;
  Properties* button = manager.add_group("root/button");
  Properties* a = manager.add_group("root/style_a");
  Properties* b = manager.add_group("root/style_b");
  add(a, "color", "a-color");
  add(b, "color", "b-color");
  add(b, "scale", "b-scale");
  Property* style = add(button, "button_style", "root/style_a");
  // Marking the property as a link does not create one, so the first link is made by hand. Its
  // name must equal the property's text, because a later change unlinks by the old text.
  style->set_link(true);
  ASSERT_EQ(button->link("root/style_a"), a);

  std::vector<std::string> seen;
  button->add_updater("button_style", nullptr, recorder(seen));
  button->add_updater("color", nullptr, recorder(seen));
  button->add_updater("scale", nullptr, recorder(seen));

  // The change runs the button_style updater, unlinks root/style_a and links root/style_b. Each
  // property of b is then announced in insertion order, color before scale, and climbs through b's
  // linking groups to the button's updaters.
  style->set_value("root/style_b");
  // The link's own updater first, then every value of the new group.
  EXPECT_EQ(seen, (std::vector<std::string>{"root/style_b", "b-color", "b-scale"}));
  EXPECT_FALSE(button->linked_groups().count(a));
  EXPECT_TRUE(button->linked_groups().count(b));
  EXPECT_TRUE(a->linking_groups().empty());

  // A change in the style group reaches the button's updaters.
  seen.clear();
  b->find_own_property("color")->set_value("new");
  EXPECT_EQ(seen, std::vector<std::string>{"new"});
  // Unlinking took the button out of a's linking groups, so this change has nowhere to climb.
  a->find_own_property("color")->set_value("ignored");
  EXPECT_EQ(seen, std::vector<std::string>{"new"});

  // A link naming no group links nothing.
  style->set_value("root/missing");
  // The old link is dropped before the new name is looked up, so a failed look-up leaves no
  // fallback instead of keeping root/style_b.
  EXPECT_TRUE(button->linked_groups().empty());
  EXPECT_EQ(button->find_property("scale"), nullptr);
}

TEST(PropertyManager, RefusesLinksThatCloseACycle) {
  PropertyManager manager;
  Properties* a = manager.add_group("A");
  Properties* b = manager.add_group("B");
  Properties* c = manager.add_group("C");

  // A style that names itself.
  EXPECT_EQ(a->link("A"), nullptr);
  EXPECT_TRUE(a->linked_groups().empty());

  ASSERT_EQ(a->link("B"), b);
  EXPECT_EQ(b->link("A"), nullptr);  // A -> B -> A
  ASSERT_EQ(b->link("C"), c);
  // The check starts at the target: from A it walks to B and on to C, the group asking for the
  // link.
  EXPECT_EQ(c->link("A"), nullptr);  // A -> B -> C -> A
  EXPECT_TRUE(c->linked_groups().empty());

  // Diamonds are no cycles.
  Properties* d = manager.add_group("D");
  // Only paths from the target back to the asking group count. C links to nothing yet, so the
  // existing route A -> B -> C does not matter.
  EXPECT_EQ(a->link("C"), c);
  EXPECT_EQ(c->link("D"), d);
  EXPECT_EQ(b->link("D"), d);

  // Look-ups of names that nobody holds end.
  EXPECT_EQ(a->find_property("missing"), nullptr);
}

TEST(PropertyManager, LinkPropertyThatWouldCloseACycleLeavesLookUpsFinite) {
  PropertyManager manager;
  Properties* a = manager.add_group("A");
  Properties* b = manager.add_group("B");
  add(b, "value", "b");
  Property* a_link = add(a, "style", "B");
  a_link->set_link(true);
  ASSERT_EQ(a->link("B"), b);
  // No group is called "none", so b starts without a link and the later unlink by old text finds
  // nothing.
  Property* b_link = add(b, "style", "none");
  b_link->set_link(true);

  std::vector<std::string> seen;
  a->add_updater("style", nullptr, recorder(seen));
  b->add_updater("style", nullptr, recorder(seen));

  // B's style now names A, which already falls back on B: refused, and the
  // change is announced once per group without running round.
  b_link->set_value("A");
  // The first entry comes from b's updater, the second from a's, reached because a links to b. The
  // link step also runs in a with the same text: unlinking "none" finds nothing and linking A to
  // itself is refused, so a's link to B survives, as the look-up of "value" below confirms.
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "A"}));
  EXPECT_TRUE(b->linked_groups().empty());
  EXPECT_EQ(a->find_property("missing"), nullptr);
  EXPECT_EQ(a->find_property("value")->value(), "b");

  // A style naming its own group.
  a_link->set_value("A");
  // Here the old text is "B", so that link is dropped before the self link is refused.
  EXPECT_TRUE(a->linked_groups().empty());
  EXPECT_EQ(a->find_property("missing"), nullptr);
}

TEST(PropertyManager, RemovingALinkedGroupCutsEveryLinkAndDetachesHolders) {
  PropertyManager manager;
  Properties* button = manager.add_group("root/button");
  Properties* style = manager.add_group("root/style");
  Properties* base = manager.add_group("root/base");
  add(style, "color", "1");
  ASSERT_EQ(button->link("root/style"), style);
  ASSERT_EQ(style->link("root/base"), base);
  PropertyHolder holder(&manager, "root/style");
  int applied = 0;
  // The stored 1 wins over the default 5.
  EXPECT_EQ(holder.value_int("color", 5, make_value_updater(&applied)), 1);
  manager.set_modified(false);

  // Links are cut in both directions: the button loses its link to style, and base loses its back
  // pointer from style. The style pointer must not be used after this call, since the group may be
  // freed.
  manager.remove_group("root/style");
  EXPECT_TRUE(manager.modified());
  EXPECT_EQ(manager.find_group("root/style"), nullptr);
  EXPECT_TRUE(button->linked_groups().empty());
  EXPECT_TRUE(button->links().empty());
  EXPECT_TRUE(base->linking_groups().empty());
  EXPECT_EQ(button->find_property("color"), nullptr);
  EXPECT_EQ(holder.group(), nullptr);
  // Without a group the holder answers with the caller's default.
  EXPECT_EQ(holder.value_int("color", 5), 5);
  EXPECT_EQ(holder.name(), "");
  manager.remove_group("root/style");  // absent: nothing happens
}

TEST(PropertyManager, InsertGroupMovesItFromItsOldManager) {
  RecordingEvents events;
  PropertyManager first, second;
  second.add_listener(&events);
  Properties* group = first.add_group("root/g");
  add(group, "a", "1");
  // insert_group takes shared ownership, so the pointer is copied from the first manager's table.
  std::shared_ptr<Properties> shared = first.groups().at("root/g");
  PropertyHolder holder(&first, "root/g");

  // The group leaves the first manager through remove_group, which also detaches the holder; the
  // holder does not follow the group to the second manager.
  second.insert_group(shared);
  EXPECT_EQ(first.find_group("root/g"), nullptr);
  EXPECT_EQ(second.find_group("root/g"), group);
  EXPECT_EQ(group->manager(), &second);
  EXPECT_EQ(holder.group(), nullptr);
  // The property was added while the group belonged to the first manager, where nobody listens, so
  // the move is the only entry.
  EXPECT_EQ(events.log, std::vector<std::string>{"group root/g"});
  second.remove_listener(&events);
}

TEST(PropertyManager, InsertGroupReplacingASameNamedGroupLeavesNoDanglingLink) {
  PropertyManager manager;
  Properties* button = manager.add_group("root/button");
  manager.add_group("root/style");
  ASSERT_NE(button->link("root/style"), nullptr);
  auto holder = std::make_unique<PropertyHolder>(&manager, "root/style");

  auto replacement = std::make_shared<Properties>("root/style");
  manager.insert_group(replacement);  // the old group is freed here
  EXPECT_EQ(manager.find_group("root/style"), replacement.get());
  // Links are not carried over to the replacement: the button has to link again to use it.
  EXPECT_TRUE(button->linked_groups().empty());
  EXPECT_EQ(holder->group(), nullptr);
  EXPECT_EQ(button->find_property("x"), nullptr);
  // Destroys the holder while its group is already gone and the manager still lives.
  holder.reset();
}

TEST(PropertyManager, ModifiedFlagLoadFileAndSaveIfModified) {
  CountingManager manager;
  manager.save_if_modified();
  EXPECT_TRUE(manager.saved.empty());

  // Without a file path nothing is saved and the flag stays set.
  manager.add_group("root/x");
  EXPECT_TRUE(manager.modified());
  manager.save_if_modified();
  EXPECT_TRUE(manager.saved.empty());
  EXPECT_TRUE(manager.modified());

  manager.load_file("props.xml");
  EXPECT_EQ(manager.loaded, std::vector<std::string>{"props.xml"});
  EXPECT_EQ(manager.find_group("root/x"), nullptr);  // emptied before loading
  ASSERT_NE(manager.find_group("root/loaded"), nullptr);
  // Emptying the old tree and filling the new one both set the flag, so load_file has to reset it
  // last.
  EXPECT_FALSE(manager.modified());
  EXPECT_EQ(manager.file_path(), "props.xml");

  Properties* loaded = manager.find_group("root/loaded");
  // Removing a property marks the manager modified but not edited; under the default on_change
  // policy that is enough to write the file.
  loaded->remove_property("a");
  EXPECT_TRUE(manager.modified());
  manager.save_if_modified();
  EXPECT_EQ(manager.saved, std::vector<std::string>{"props.xml"});
  EXPECT_FALSE(manager.modified());
  manager.save_if_modified();
  EXPECT_EQ(manager.saved.size(), 1u);
}

TEST(PropertyManager, TheAutoSavePolicyDecidesWhenTheFileIsWritten) {
  struct Case {
    PropertyManager::AutoSave policy;
    bool after_defaults;  // a holder added a missing value
    bool after_edit;      // a value was changed
  };
  using A = PropertyManager::AutoSave;
  // Under on_edit an added default must not write the file, because adding a property sets the
  // modified flag but leaves edited unset.
  const Case cases[] = {
      {A::on_change, true, true}, {A::on_edit, false, true}, {A::never, false, false}};
  for (const Case& c : cases) {
    // Failures in the loop would otherwise look alike; this adds the policy's number to their
    // output.
    SCOPED_TRACE(static_cast<int>(c.policy));
    CountingManager manager;
    manager.load_file("props.xml");
    manager.set_auto_save(c.policy);
    PropertyHolder holder(&manager, "root/loaded");
    int b = 0;
    // The loaded group has only "a", so "b" is missing and the default 5 is returned.
    EXPECT_EQ(holder.value_int("b", 5, make_value_updater(&b)), 5);  // a default added
    manager.save_if_modified();
    EXPECT_EQ(manager.saved.size(), c.after_defaults ? 1u : 0u);
    // Changing an existing value goes through notify_property_changed, which sets both flags.
    manager.find_group("root/loaded")->find_property("a")->set_value("2");
    EXPECT_TRUE(manager.edited());
    manager.save_if_modified();
    // Only emptiness is compared, since the totals differ: on_change has saved twice by now,
    // on_edit once and never not at all.
    EXPECT_EQ(manager.saved.empty(), !c.after_edit);
    // Under never the save attempt returns before clearing anything, so the edit stays pending.
    EXPECT_EQ(manager.edited(), !c.after_edit);
  }
}

TEST(PropertyManager, ReloadingDetachesHoldersOfTheOldGroups) {
  CountingManager manager;
  manager.load_file("props.xml");
  PropertyHolder holder(&manager, "root/loaded");
  int a = 0;
  EXPECT_EQ(holder.value_int("a", 5, make_value_updater(&a)), 1);

  // The reload removes the old group and then creates another with the same name; the holder is
  // detached and not bound to the new one.
  manager.load_file("props.xml");
  EXPECT_FALSE(manager.modified());
  EXPECT_EQ(holder.group(), nullptr);
  // The new group stores 1, so getting the default 5 shows that the holder does not read from it.
  EXPECT_EQ(holder.value_int("a", 5), 5);
  manager.find_group("root/loaded")->find_own_property("a")->set_value("2");
  // The updater was dropped with the old group, so the variable keeps the 1 it got before the
  // reload.
  EXPECT_EQ(a, 1);
}

TEST(PropertyManager, ListenersHearGroupsPropertiesAndHolders) {
  // Declared before the manager so that it is destroyed after it.
  RecordingEvents events;
  PropertyManager manager;
  manager.add_listener(&events);
  Properties* group = manager.add_group("root/g");
  Property* p = add(group, "a", "1");
  {
    PropertyHolder holder(&manager, "root/g");
    EXPECT_TRUE(manager.holders().count(&holder));
    p->set_value("2");
  }
  EXPECT_TRUE(manager.holders().empty());
  // Adding the property leaves no entry: listeners hear of changed values, not of added
  // properties.
  EXPECT_EQ(events.log,
            (std::vector<std::string>{"group root/g", "holder+", "changed a", "holder-"}));
  manager.remove_listener(&events);
}

TEST(PropertyManager, RemovePropertyDropsItsUpdatersAndOrder) {
  PropertyManager manager;
  Properties* group = manager.add_group("g");
  add(group, "a", "1");
  // Kept in a shared_ptr so that the property survives its removal and can still be examined.
  auto b = std::make_shared<Property>("b", "2");
  group->add_property(b);
  add(group, "c", "3");
  std::vector<std::string> seen;
  group->add_updater("b", nullptr, recorder(seen));

  group->remove_property("b");
  EXPECT_EQ(group->updaters().count("b"), 0u);
  EXPECT_EQ(b->group(), nullptr);
  b->set_value("changed");  // no group to tell any more
  EXPECT_TRUE(seen.empty());
  std::vector<std::string> order;
  // The order list holds bare pointers beside the owning map, so a removal has to update both.
  for (Property* p : group->properties()) order.push_back(p->name());
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c"}));
}

TEST(PropertyManager, PropertiesOutlivingTheirGroupForgetIt) {
  std::shared_ptr<Property> kept;
  {
    PropertyManager manager;
    kept = std::make_shared<Property>("a", "1");
    manager.add_group("g")->add_property(kept);
  }
  // The group's destructor clears the back pointer of each property it holds, including those
  // shared elsewhere.
  EXPECT_EQ(kept->group(), nullptr);
  // With no group to tell, set_value just stores the text.
  kept->set_value("2");
  EXPECT_EQ(kept->value(), "2");
}

TEST(PropertyManager, GroupsOutlivingTheirManagerReachNoFreedGroup) {
  std::shared_ptr<Properties> button;
  std::shared_ptr<Property> style;
  {
    PropertyManager manager;
    // Nothing outside the manager shares this group, so it is freed with the manager while the
    // button's group lives on.
    add(manager.add_group("root/style"), "color", "1; 2; 3");
    Properties* group = manager.add_group("root/button");
    add(group, "style", "root/style")->set_link(true);
    ASSERT_NE(group->link("root/style"), nullptr);
    button = manager.groups().at("root/button");
    style = button->own_property_ptr("style");
  }
  // The manager's destructor cleared the surviving group's link tables, so the search stays within
  // its own properties.
  EXPECT_EQ(button->find_property("color"), nullptr);
  EXPECT_TRUE(button->linked_groups().empty());
  // The property still belongs to the button's group, so the change does run there: unlinking
  // finds no entry, and linking gives null because the group has no manager.
  style->set_value("root/other");  // re-links nothing, reaches nothing freed
  EXPECT_TRUE(button->links().empty());
}

}  // namespace
}  // namespace orvan::properties
