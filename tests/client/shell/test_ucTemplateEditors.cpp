// The open-editor bookkeeping: list, tags, Window menu and drop-down, the unlisted editor of a
// chained submission, finding and showing a template's editors, the last active editor, and the
// stop at the first failure when minimising.
#include "TestTemplateEditor.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vx::client;
using namespace shelltest;

namespace {

// Checks how TTemplateEditors keeps its list, tags, menu and drop-down in step as editors open,
// close, minimise and restore. Each Open calls the factory given to the constructor, which builds
// a TestEditor in the mode held in the shared state, or throws when a test asks for it. The test
// editors count their shows, minimises and restores, and the tests read those counts beside the
// lists.
class TemplateEditorsTest : public testing::Test {
protected:
    TemplateEditorsTest()
        : editors(state, [this]() -> QObject * {
              if (failNext)
                  throw std::runtime_error("editor failed to build");
              made.push_back(std::make_unique<TestEditor>(state.Open_type));
              return made.back().get();
          })
    {
    }
    // The mode must be in the state before Open runs, because the factory reads it there. An
    // editor that is not listed is opened as the chained submission. A null from Open passes
    // through the cast unchanged.
    TestEditor *open(TMyOpenType mode, bool listed, double code, double ver, double folder = 0)
    {
        state.Open_type = mode;
        return static_cast<TestEditor *>(editors.Open(listed, !listed, code, ver, folder));
    }

    TMainState state;
    bool failNext = false;
    // Owns the editors, while the lists hold plain pointers. It is declared before the bookkeeping
    // object, so it is destroyed after it.
    std::vector<std::unique_ptr<TestEditor>> made;
    TTemplateEditors editors;
};

} // namespace

TEST_F(TemplateEditorsTest, ListedEditorsGetTagsMenuItemsAndDropDownEntries)
{
    TestEditor *a = open(mytView, true, 1, 1, 7);
    TestEditor *b = open(mytEdit, true, 2, 3);
    TestEditor *n = open(mytNew, true, 5, 5);
    TestEditor *chained = open(mySubmit, false, 4, 1, 7);
    ASSERT_TRUE(a && b && n && chained);

    EXPECT_EQ(state.lstList, (QList<QObject *>{a, b, n}));
    // Four editors hold tags 0 to 3, but iTag ends at 3, the number of listed ones.
    EXPECT_EQ(state.iTag, 3);
    EXPECT_EQ((QList<int>{a->tag(), b->tag(), n->tag(), chained->tag()}), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(a->targetNode, 7);
    EXPECT_EQ(chained->targetNode, -1);  // the chained editor gets no folder and no entries
    EXPECT_TRUE(chained->submitNext);
    EXPECT_FALSE(a->submitNext);
    EXPECT_EQ(n->iMainCode(), 0);  // a new template takes no row's key
    for (TestEditor *e : {a, b, n, chained}) {
        EXPECT_EQ(e->shows, 1);
        EXPECT_EQ(e->listName, e->caption());
    }
    ASSERT_EQ(editors.WindowMenu().size(), 3);
    EXPECT_EQ(editors.WindowMenu()[1].caption, "Template 2 : 3");
    // The menu item carries its editor's tag, here 1 for the second editor opened.
    EXPECT_EQ(editors.WindowMenu()[1].tag, 1);
    EXPECT_EQ(editors.TemplatesDropDown().size(), 3);
    EXPECT_EQ(editors.DropDownIndex(), 0);

    EXPECT_TRUE(editors.AnyEditing());
    EXPECT_TRUE(editors.ShowOpenedTemplate(2, 3));
    EXPECT_EQ(b->restores, 1);
    EXPECT_FALSE(editors.ShowOpenedTemplate(4, 1));  // the chained editor is not listed

    // These are the edit and new editors. The view editor and the chained submission that remain
    // do not count as editing.
    editors.Remove(b);
    editors.Remove(n);
    EXPECT_FALSE(editors.AnyEditing());
    EXPECT_EQ(editors.WindowMenu().size(), 1);
    EXPECT_EQ(editors.TemplatesDropDown().size(), 1);

    // Tag 0 is the view editor, the only listed one left, so both calls below restore it and its
    // count goes from 0 to 1 to 2.
    editors.SetLastactiveConfigForm(0);
    editors.ActivatelastactiveConfigForm();
    EXPECT_EQ(a->restores, 1);
    editors.ShowLastTemplate();
    EXPECT_EQ(a->restores, 2);
}

TEST_F(TemplateEditorsTest, AnEditorThatFailsToBuildIsNotOpened)
{
    failNext = true;
    // The factory's exception does not reach the caller; Open answers null and leaves the list,
    // tag counter and menu untouched.
    EXPECT_EQ(open(mytView, true, 1, 1), nullptr);
    EXPECT_TRUE(state.lstList.isEmpty());
    EXPECT_EQ(state.iTag, 0);
    EXPECT_TRUE(editors.WindowMenu().isEmpty());
}

TEST_F(TemplateEditorsTest, MinimisingStopsAtTheFirstFailure)
{
    TestEditor *a = open(mytView, true, 1, 1);
    TestEditor *b = open(mytView, true, 2, 1);
    TestEditor *c = open(mytView, true, 3, 1);
    b->failMinimize = true;
    editors.MinimizeTemplateEditors();
    // Editors are minimised in opening order: the first succeeds, the second fails without
    // counting, and the third is never tried.
    EXPECT_EQ((QList<int>{a->minimizes, b->minimizes, c->minimizes}), (QList<int>{1, 0, 0}));
    editors.RestoreTemplateEditors();
    // Restoring covers the whole list, including the two editors that were never minimised.
    EXPECT_EQ((QList<int>{a->restores, b->restores, c->restores}), (QList<int>{1, 1, 1}));
}
