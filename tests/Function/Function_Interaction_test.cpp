// Messages, questions, text input and file dialogs answered by the headless
// dialog's script, modal and asynchronous, and the virtual-key built-ins.
#include <gtest/gtest.h>

#include <string>

#include "Function/InteractionFunctionFixture.h"
#include "IO/FileWhitelist.h"
#include "Network/Async_Requests.h"
#include "IO/IO_Async.h"
#include "IO/IO_Dialog.h"
#include "IO/IO_Input.h"
#include "support/AsyncEvents.h"

namespace QS_FILE_ID {

namespace {
// Plays the user's part through a scripted headless dialog: a test queues an answer, calls a
// built-in and checks the result. Modal built-ins return the answer at once. Asynchronous ones
// return an id, InputQuery_ProcessAsync then puts the answer on the request list, and
// TakeDialogEvents turns what waits there into text. With nothing queued, a dialog gives a default
// answer.
TEST_F(InteractionFunctions, MessagesShowTheValueAsText)
{
    Call("show_message", {R(5)});
    EXPECT_EQ(dialog.LastText(), "5");
    Call("show_message", {R(2.5)});
    EXPECT_EQ(dialog.LastText(), "2.50");
    Register(false);
    // A plain # becomes a carriage return, while a backslash before it keeps the # and is itself
    // dropped. The doubled backslash is only C++ escaping.
    Call("show_message", {S("one#two\\#three")});
    EXPECT_EQ(dialog.LastText(), "one\rtwo#three") << "a legacy game breaks lines at #";
}

TEST_F(InteractionFunctions, ModalDialogsAnswerFromTheScriptAndClearInput)
{
    Key(SDL_SCANCODE_A, true);
    Frame();
    // Answer 0 stands for No. It is used up by the first question, so the second one falls back to
    // Yes.
    dialog.QueueAnswer(0);
    EXPECT_EQ(Num("show_question", {S("Sure?")}), 0);
    EXPECT_EQ(Num("keyboard_check", {R('A')}), 0) << "input is cleared after a modal dialog";
    EXPECT_EQ(Num("show_question", {S("Sure?")}), 1) << "unscripted: Yes";

    // Only the leading number of the typed text counts, so "12abc" gives 12.
    dialog.QueueText(true, "12abc");
    EXPECT_EQ(Num("get_integer", {S("How many?"), R(3)}), 12);
    dialog.QueueText(false, "");
    EXPECT_EQ(Call("get_integer", {S("How many?"), R(3)}).Kind(), VALUE_UNDEFINED) << "Cancel sets no result";
    EXPECT_EQ(Num("get_integer", {S("How many?"), R(3)}), 3) << "unscripted: the default";
    dialog.QueueText(false, "ignored");
    // Cancelling get_string gives an empty string, neither the typed text nor the default "Ann".
    // Cancelling get_integer gave undefined instead.
    EXPECT_EQ(Str("get_string", {S("Name?"), S("Ann")}), "");
    dialog.QueueText(true, "Bob");
    EXPECT_EQ(Str("get_string", {S("Name?"), S("Ann")}), "Bob");
    EXPECT_EQ(dialog.LastText(), "Name?");
}

TEST_F(InteractionFunctions, FileDialogsAddTheDefaultExtensionAndAdmitThePath)
{
    // The typed name has no extension, so it takes .txt from the first filter pattern. The write
    // list must then admit the completed path, not the typed one.
    dialog.QueueText(true, "/tmp/qs-dialog/notes");
    EXPECT_EQ(Str("get_save_filename", {S("Text files|*.txt|All|*.*"), S("")}), "/tmp/qs-dialog/notes.txt");
    EXPECT_TRUE(FileWhitelist_Match(&FileWhitelist_Write, "/tmp/qs-dialog/notes.txt"));
    dialog.QueueText(true, "/tmp/qs-dialog/report.md");
    EXPECT_EQ(Str("get_save_filename_ext", {S("Text files|*.txt"), S(""), S("/tmp"), S("Save")}),
              "/tmp/qs-dialog/report.md") << "a typed extension stays";
    dialog.QueueText(true, "/tmp/qs-dialog/level.dat");
    EXPECT_EQ(Str("get_open_filename", {S("Levels|*.dat"), S("")}), "/tmp/qs-dialog/level.dat");
    // A path chosen for opening goes on the read list, one chosen for saving on the write list.
    EXPECT_TRUE(FileWhitelist_Match(&FileWhitelist_Read, "/tmp/qs-dialog/level.dat"));
    EXPECT_EQ(Str("get_open_filename", {S(""), S("")}), "") << "unscripted: cancelled";
    // Both lists are global, so they are emptied to keep these paths out of later tests.
    FileWhitelist_Free(&FileWhitelist_Read);
    FileWhitelist_Free(&FileWhitelist_Write);
}

// The dialog results waiting on the request list, each as "key=value " in key order.
std::vector<std::string> TakeDialogEvents()
{
    // Old records are dropped first, so the result holds only what this call delivers. Processing
    // the list calls Fire for the waiting results, which fills Events.
    asyncevents::Events.clear();
    Async_ProcessRequestList(asyncevents::Fire);
    std::vector<std::string> out;
    for (const AsyncEventRecord& event : asyncevents::Events) {
        EXPECT_EQ(event.subKind, IO_ASYNC_DIALOG);
        std::string text;
        for (const auto& [key, value] : event.fields) text += key + "=" + value + " ";
        out.push_back(text);
    }
    return out;
}

TEST_F(InteractionFunctions, AsyncDialogsOpenOneAtATime)
{
    // ShowCount is compared with exact numbers below, so dialogs shown earlier must not count.
    dialog.ResetRecord();
    // Peeking shows the next id without using it up, as the first dialog then receives exactly
    // that id.
    const int32_t next = AsyncId_Peek();
    const double first = Num("show_message_async", {S("first")});
    const double second = Num("show_message_async", {S("second")});
    EXPECT_EQ(first, next) << "dialog ids come from the request list's counter";
    EXPECT_EQ(second, next + 1);
    EXPECT_EQ(dialog.ShowCount(), 1) << "the second waits for the first's result";
    EXPECT_EQ(dialog.LastText(), "first");
    // One step delivers the first result and also opens the second dialog, so the count rises to
    // 2.
    InputQuery_ProcessAsync();
    std::vector<std::string> events = TakeDialogEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "id=" + std::to_string(static_cast<int>(first)) + " status=1 ");
    EXPECT_EQ(dialog.ShowCount(), 2);
    EXPECT_EQ(dialog.LastText(), "second");
    InputQuery_ProcessAsync();
    // The extra step finds no dialog waiting and must not deliver the second result again.
    InputQuery_ProcessAsync();
    EXPECT_EQ(TakeDialogEvents().size(), 1u) << "one result per dialog";
}

TEST_F(InteractionFunctions, AsyncResultMaps)
{
    struct Case {
        const char* function;
        std::vector<const char*> arguments;
        int button;  // -1: a text answer
        bool ok;
        const char* text;
        const char* password;
        std::string expected;  // after the id, in key order
    };
    // A cancelled text dialog drops what was typed. When confirmed, result keeps the whole text
    // and value its leading number, so "-3.5e1 apples" gives -35. A login with an empty name has
    // status 0 even when confirmed, though its password still comes through; with a name the
    // status is 4. The "ann" and "pw" passed in never replace an empty answer.
    const Case cases[] = {
        {"get_string_async", {"Name?", "x"}, -1, false, "typed", "", "result= status=0 value=0 "},
        {"get_integer_async", {"Count?", "0"}, -1, true, "-3.5e1 apples", "", "result=-3.5e1 apples status=1 value=-35 "},
        {"show_question_async", {"Sure?"}, 1, true, "", "", "result=1 status=1 value=1 "},
        {"show_question_async", {"Sure?"}, 0, true, "", "", "result= status=0 value=0 "},
        {"get_login_async", {"ann", "pw"}, -1, true, "", "secret", "password=secret status=0 username= "},
        {"get_login_async", {"ann", "pw"}, -1, true, "bob", "pw2", "password=pw2 status=4 username=bob "},
        {"get_login_async", {"ann", "pw"}, -1, false, "", "", "password= status=0 username= "},
    };
    for (const Case& c : cases) {
        // The answer is queued before the call because the dialog may open during it. Rows with a
        // button number answer a question, the others a text or login dialog.
        if (c.button >= 0) dialog.QueueAnswer(c.button);
        else dialog.QueueText(c.ok, c.text, c.password);
        std::vector<ScriptValue> args;
        for (const char* a : c.arguments) args.push_back(S(a));
        const int id = static_cast<int>(Num(c.function, args));
        // Each dialog is finished inside its own round. Left open, it would hold back the next
        // one.
        InputQuery_ProcessAsync();
        std::vector<std::string> events = TakeDialogEvents();
        ASSERT_EQ(events.size(), 1u) << c.function;
        EXPECT_EQ(events[0], "id=" + std::to_string(id) + " " + c.expected) << c.function << " " << c.text;
    }
}

TEST(DialogTextValueTest, LongestNumericPrefix)
{
    struct Case { const char* text; double value; };
    // Leading spaces are skipped, and a dot may come first or last. An exponent without digits is
    // ignored, so "1e" is 1, while text without any digits is 0.
    const Case cases[] = {{"12abc", 12}, {"-3.5e2x", -350}, {"abc", 0}, {".5", 0.5}, {"1e", 1},
                          {"  7", 7},    {"+", 0},          {"", 0},     {"4.", 4}, {"-.25e-1", -0.025}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Dialog_TextValue(c.text), c.value) << c.text;
}

TEST_F(InteractionFunctions, VirtualKeysAreHandedOutAndChecked)
{
    // The arguments are x, y, width, height and key. The button stores edges, so right is 10 + 30
    // = 40 and bottom is 20 + 40 = 60.
    const double handle = Num("virtual_key_add", {R(10), R(20), R(30), R(40), R('Z')});
    ASSERT_GE(handle, 1);
    // Handles are one higher than the table index, so a valid handle is never 0.
    const IO_VirtualButton* button = IO_GetVirtualButton(static_cast<int>(handle) - 1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->right, 40);
    EXPECT_EQ(button->bottom, 60);
    EXPECT_EQ(button->key, 'Z');
    EXPECT_EQ(button->flags, IO_VBUTTON_ACTIVE);
    Call("virtual_key_show", {R(handle)});
    EXPECT_EQ(button->flags, IO_VBUTTON_ACTIVE | IO_VBUTTON_SHOWN);
    Call("virtual_key_hide", {R(handle)});
    EXPECT_EQ(button->flags, IO_VBUTTON_ACTIVE);
    // Deleting clears the flags in place, so the pointer taken above can still be read.
    Call("virtual_key_delete", {R(handle)});
    EXPECT_EQ(button->flags, 0);
    Call("virtual_key_show", {R(129)});
    EXPECT_NE(TakeError().find("Illegal virtual key handle"), std::string::npos);
    // Asks for as many keys as the table can hold, so the one after the loop finds no free slot.
    for (int i = 0; i < IO_VIRTUAL_BUTTONS; ++i) Call("virtual_key_add", {R(0), R(0), R(1), R(1), R(1)});
    EXPECT_EQ(Num("virtual_key_add", {R(0), R(0), R(1), R(1), R(1)}), -1) << "the table is full";
}
}  // namespace

}  // namespace QS_FILE_ID
