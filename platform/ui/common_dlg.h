// CommonDlg: the runtime's common file dialog with the settings of its form,
// shown by OpenCommonDialog.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "platform/sys/safe_file.h"
#include "platform/text/text.h"

namespace platform::ui {

enum class CommonDlgType { Open, Save };

// The form's settings of a common dialog. Texts are GBK.
struct CommonDlgSettings {
    CommonDlgType type = CommonDlgType::Open;
    text::Text title;             // empty: the dialog's default title
    text::Text fileName;          // the name offered first
    // Label and pattern pairs, each part ended by "|" ("MP3 files|*.mp3|");
    // a missing end is supplied. An entry with an empty pattern lists every
    // file. Patterns are separated by ";".
    text::Text filter;
    std::int32_t initialFilter = 0;  // 0-based entry shown first
    text::Text initialFolder;        // empty: the folder of fileName, else the current one
    text::Text defaultExtension;     // appended to a name typed without one
    bool overwritePrompt = false;    // save: ask before replacing an existing file
    bool pathMustExist = false;      // the chosen folder must exist
    bool fileMustExist = false;      // open only: a save dialog accepts new names
    bool createPrompt = false;       // open: ask before naming a file that does not exist
    bool keepCurrentDirectory = false;  // off: a confirmed dialog leaves the current
                                        // directory at the chosen file's folder
};

class CommonDlg {
public:
    // `owner`: the window the dialog is shown over (may be null).
    CommonDlg(QWidget* owner, CommonDlgSettings settings);

    // The chosen full path after a confirmed dialog, offered as the file name
    // the next time; the program may write it before showing the dialog.
    text::Text FileName() const;
    void FileName(const text::Text& fileName);

    const CommonDlgSettings& Settings() const;
    QWidget* Owner() const;

private:
    QPointer<QWidget> owner_;
    CommonDlgSettings settings_;
};

// Shows the dialog and waits for the user. From any thread: the window thread
// shows it while the caller waits; shown for the window thread it is modal,
// shown for another thread it blocks no window, and several can be open at
// once. True when a file name was confirmed: FileName then holds its full path
// (the one named when the dialog was confirmed) and, unless the settings keep
// it, the current directory is the file's folder. False when cancelled
// (FileName unchanged), at once after shutdown has begun, when shutdown closes
// the open dialog, and when the dialog goes with its owner window.
bool OpenCommonDialog(CommonDlg& dialog);

// The file that a save writes for the full path confirmed in its dialog (both
// GBK); the empty text when it will write none.
using WrittenPathOf = std::function<text::Text(const text::Text& confirmedPath)>;

// What a confirmed save dialog gives its save: the file to write (GBK; empty
// when it writes none) and the file under that name that the user agreed to
// replace, if any (see sys::WholeFileWriter::Open).
struct SaveTarget {
    text::Text path;
    std::optional<sys::FileIdentity> replacing;
};

// OpenCommonDialog for a save that writes the file `writtenPathOf` names for
// the confirmed path. With the overwrite prompt on, the dialog also asks its
// overwrite question about that file when it exists and is not the confirmed
// one; No to that question closes the dialog as cancelled. Gives the file to
// write, from this dialog's own confirmed path (another dialog confirmed later
// changes FileName and the current directory, not this), or nothing when the
// dialog was not confirmed. The file it may replace is the one that held its
// name when Yes was answered to the overwrite question about it; none when
// nothing was asked (the name was free). Without the prompt, confirming a
// name agrees to replace what holds it then. `writtenPathOf` is kept by the dialog and called
// on the window thread while the dialog is open.
std::optional<SaveTarget> OpenSaveDialog(CommonDlg& dialog, WrittenPathOf writtenPathOf);

}  // namespace platform::ui
