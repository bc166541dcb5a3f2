/*
 * Carries out the folder tree's commands and keeps the tree in memory in step with the repository.
 * Commands check the node first, ask or refuse through a box, and then write through a
 * TFolderStore made for that call on the main connection. Adding a folder changes the tree first
 * and takes the node out again if the write fails; renaming and deleting write first, so that an
 * error leaves the tree as it was. The shortcut commands write to the repository alone.
 * FolderClick records in the public fields which template list belongs to the selected node.
 */
#include "ucBusinessFolders.h"

#include "ucMainState.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucVisualLib.h"
#include "client/foundation/dmMain.h"

namespace vx::client {

namespace {

// The sequence that new folder codes are drawn from.
const QString kCounter = QStringLiteral("SEQ_TempListCode");
// The text of the repository check, which the catalogue's message 56 repeats.
const QString kShortcutExists = QStringLiteral("A template shortcut with the same name already exists");

// Prints a key without decimals or exponent: 1234567 gives "1234567", where the default format
// would give "1.23457e+06".
QString KeyText(double value)
{
    return QString::number(value, 'f', 0);
}

} // namespace

TBusinessFolders::TBusinessFolders(TMainState &state, Tdm_main &dm) : state_(state), dm_(dm) {}

QString TBusinessFolders::InvalidCharacters(const QString &name)
{
    QString found;
    if (!FindSpecialChars(name, found))
        return {};
    // A blank is reported as the word " Blank  " among the characters found. Taking it out allows
    // blanks: if nothing else was found the result is empty and the name passes.
    return found.remove(QStringLiteral(" Blank  "));
}

void TBusinessFolders::PopulateFromDB()
{
    RefreshFromRows(TFolderStore(*dm_.dbMain).ReadFolders());
}

void TBusinessFolders::RefreshFromRows(const QList<TFolderRow> &rows)
{
    tree.Clear();
    tree.Populate(rows);
    // The nodes have been replaced, so an in-place edit of an old one cannot go on.
    bInEdit = false;
}

TFolderNode *TBusinessFolders::AddFolder(const QString &name)
{
    TFolderNode *parent = tree.Selected();
    if (!parent) {
        DisplayErrorBox(dm_.Get_Message(47));
        return nullptr;
    }
    QString folderName = name;
    // Only a typed name is asked for and tested here; a name passed in goes straight on to the
    // check of the parent.
    if (folderName.isEmpty()) {
        QString answer;
        Prompter().InputQueryBox(QStringLiteral("New Folder"), QStringLiteral("Folder Name"), folderName, answer);
        if (answer != QLatin1String("Ok") || folderName.trimmed().isEmpty())
            return nullptr;
        if (const QString invalid = InvalidCharacters(folderName); !invalid.isEmpty()) {
            DisplayErrorBox(dm_.Get_Message(61, QStringLiteral("Template Folder Name"), invalid));
            return nullptr;
        }
    }
    if (!TFolderTree::IsNodeAllowed(parent)) {
        DisplayErrorBox(dm_.Get_Message(49));
        return nullptr;
    }
    const double code = dm_.get_sequence(kCounter);
    // The node is made before the row is written because the row needs its level, which is known
    // once it hangs under its parent.
    TFolderNode *node = tree.AddFolder(*parent, folderName, code);
    try {
        TFolderStore(*dm_.dbMain).AddFolderToDB(code, folderName, parent->Code(), node->Level());
    } catch (...) {
        // A folder the repository refused does not stay in the tree.
        tree.Remove(*node);
        throw;
    }
    // Reached only after the write succeeded, so a refused folder is neither logged nor kept in
    // sAction.
    dm_.InsertActionLog(QStringLiteral("New Folder"), folderName);
    sAction = folderName;
    return node;
}

bool TBusinessFolders::DeleteFolder()
{
    TFolderNode *node = tree.Selected();
    // The root is refused with a message; no selection, or a node of another type, ends silently.
    if (node && node->Type() == ntRoot) {
        DisplayErrorBox(dm_.Get_Message(77));
        return false;
    }
    if (!node || node->Type() != ntFolder)
        return false;
    QString answer;
    AskConfirmYesNo(dm_.Get_Message(54, node->Text()), answer);
    if (answer != QLatin1String("Yes"))
        return false;
    dm_.InsertActionLog(QStringLiteral("Delete Template Folder"), node->Text());
    // The codes are collected while the node still exists. For folder 5 with 6 and 7 below it the
    // list holds all three, with 5 last.
    QList<double> codes = TFolderTree::AllChildCodes(*node);
    codes.append(node->Code());
    // Written before the tree changes: if this throws, the folder is still shown.
    TFolderStore(*dm_.dbMain).DeleteFolders(codes);
    tree.Remove(*node);
    return true;
}

TRenameResult TBusinessFolders::RenameFolder(TFolderNode &folder, const QString &newName)
{
    // Cleared before the checks, since editing is over whatever the result.
    bInEdit = false;
    if (folder.Type() != ntFolder || newName.isEmpty())
        return TRenameResult::Unchanged;
    if (const QString invalid = InvalidCharacters(newName); !invalid.isEmpty()) {
        DisplayErrorBox(dm_.Get_Message(61, QStringLiteral("Business Folder Name"), invalid));
        return TRenameResult::Refused;
    }
    // Parent and level are passed on unchanged. The root was turned away above, so Parent() is
    // read only for a folder.
    TFolderStore(*dm_.dbMain).UpdateFolderInDB(folder.Code(), newName, folder.Parent()->Code(), folder.Level());
    tree.Rename(folder, newName);
    return TRenameResult::Renamed;
}

TDropResult TBusinessFolders::DropTemplate(TFolderNode *target, double iMainCode, double iVerNum)
{
    if (!target)
        return TDropResult::Ignored;
    TFolderStore store(*dm_.dbMain);
    // The order of the tests decides the result: a shortcut the repository already holds is
    // reported first, before the target's type is looked at.
    if (store.ShortcutExists(target->Code(), iMainCode, iVerNum)) {
        DisplayErrorBox(kShortcutExists);
        return TDropResult::AlreadyInFolder;
    }
    if (target->Type() == ntRoot)
        return TDropResult::Ignored;
    const QString text = ShortcutText(iMainCode, iVerNum, store.GetTemplateName(iMainCode, iVerNum));
    // The name test starts from a child of the target, so a node without children must skip it;
    // front() on an empty list is undefined.
    if (!target->Children().empty() && TFolderTree::IsDuplicateName(*target->Children().front(), text, true)) {
        DisplayErrorBox(dm_.Get_Message(56));
        return TDropResult::DuplicateName;
    }
    if (target->Type() != ntFolder) {
        DisplayErrorBox(dm_.Get_Message(53));
        return TDropResult::NotAFolder;
    }
    store.AddTemplateToDB(target->Code(), iMainCode, iVerNum);
    return TDropResult::Added;
}

bool TBusinessFolders::AddTemplateToBusFolder(double pi_TargetNode, double pi_iTempID, double pi_iVerNum,
                                              const QString &pi_sTempName, const QString &)
{
    TFolderNode *target = tree.FolderByCode(pi_TargetNode);
    if (!target)
        return false;
    const QString text = ShortcutText(pi_iTempID, pi_iVerNum, pi_sTempName);
    // The same test as in DropTemplate, but a clash just returns false, without a box.
    if (!target->Children().empty() && TFolderTree::IsDuplicateName(*target->Children().front(), text, true))
        return false;
    TFolderStore(*dm_.dbMain).AddTemplateToDB(target->Code(), pi_iTempID, pi_iVerNum);
    return true;
}

bool TBusinessFolders::DeleteShortcut(double rowFolderCode, double iMainCode, double iVerNum, const QString &sName)
{
    TFolderNode *selected = tree.Selected();
    if (!selected || selected->Type() == ntRoot)
        return false;
    QString answer;
    AskConfirmYesNo(QStringLiteral("Delete Shortcut?"), answer);
    if (answer == QLatin1String("No"))
        return false;
    // For folder Sales, code 1005, version 2 and name Invoice the entry reads "Sales From : 1005:2
    // Invoice".
    dm_.InsertActionLog(QStringLiteral("Delete Template shortcut"), selected->Text() + " From : " + KeyText(iMainCode) +
                                                                       ":" + KeyText(iVerNum) + " " + sName);
    // Deletes by the folder code of the list's row; the selected node only supplies the name for
    // the log.
    TFolderStore(*dm_.dbMain).DeleteTemplateFromDB(rowFolderCode, iMainCode, iVerNum);
    return true;
}

bool TBusinessFolders::FolderClick()
{
    if (state_.bSubmitNext)
        return false;
    state_.bSubmit = false;
    bRootTree = false;
    // A node must be selected when this is called, as it is used without a test.
    TFolderNode *node = tree.Selected();
    iTempGrpCode = node->Code();
    // For the root the two codes differ: iTempGrpCode keeps the node's own code, while
    // iLastTempGrpCode becomes 0.
    if (node->Type() == ntRoot) {
        iLastTempGrpCode = 0;
        bRootTree = true;
    } else {
        iLastTempGrpCode = node->Code();
    }
    return true;
}

double TBusinessFolders::GetBusFolder() const
{
    const TFolderNode *node = tree.Selected();
    return node && node->Type() == ntFolder ? node->Code() : 0;
}

TFolderNode *TBusinessFolders::FindFolder(const QString &searchText, const QString &prompt)
{
    // The prompt still standing in the search box counts as no search text.
    if (searchText.trimmed().isEmpty() || searchText == prompt)
        return nullptr;
    return tree.Search(searchText);
}

} // namespace vx::client
