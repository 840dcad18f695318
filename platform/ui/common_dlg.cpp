#include "platform/ui/common_dlg.h"

#include <functional>
#include <memory>
#include <utility>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>

#include "platform/ui/modal.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/skin.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {
namespace {

// The filter text read as label and pattern pairs, each part ended by "|",
// up to the first empty label. An empty pattern lists every file.
QStringList NameFilters(const QString& filter)
{
    QString list = filter;
    if (!list.endsWith(QStringLiteral("||")))
        list += QStringLiteral("||");
    const QStringList parts = list.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.isEmpty() ? QStringLiteral("*") : patterns);
    }
    return filters;
}

// The file dialog. The name box decides what is chosen (a name typed there,
// or the file clicked in the list, which Qt copies into it), relative to the
// folder shown; a folder named there is opened. The checks of the settings
// run before the dialog closes; their questions and warnings are modal to the
// dialog alone and do not hold up the window thread. They are QFileDialog's
// own texts, so that Qt's translation shows them in the user's language.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* owner, CommonDlgSettings settings, WrittenPathOf writtenPathOf)
        : QFileDialog(owner), settings_(std::move(settings)), writtenPathOf_(std::move(writtenPathOf))
    {
    }

    // The full path confirmed; empty until the dialog is accepted.
    const QString& Chosen() const { return chosen_; }
    // The file the save writes for it (GBK), and the file there it may replace.
    SaveTarget Written() const { return {written_, replacing_}; }

    void accept() override
    {
        QLineEdit* nameBox = NameBox();
        const QString typed = nameBox == nullptr ? QString() : nameBox->text();
        if (typed.isEmpty())
            return;
        QFileInfo file(directory().filePath(typed));
        if (file.isDir()) {
            setDirectory(file.absoluteFilePath());
            nameBox->clear();
            return;
        }
        if (!settings_.defaultExtension.empty() && file.suffix().isEmpty())
            file.setFile(file.filePath() + QLatin1Char('.') + ToQString(settings_.defaultExtension));
        Check(file);
    }

    QLineEdit* NameBox() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

private:
    // Accepts `file` once the settings allow it.
    void Check(const QFileInfo& file)
    {
        if (settings_.pathMustExist && !file.absoluteDir().exists())
            return Refuse(tr("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                              .arg(file.absolutePath()));
        if (settings_.type == CommonDlgType::Save) {
            if (file.exists() && settings_.overwritePrompt)
                return Ask(ReplaceQuestion(file), [this, file] { CheckWritten(file, true); });
            return CheckWritten(file, false);
        }
        if (file.exists())
            return Choose(file);
        if (settings_.fileMustExist)
            return Refuse(tr("%1\nFile not found.\nPlease verify the correct file name was given.").arg(file.fileName()));
        if (settings_.createPrompt)
            return Ask(tr("Create the file %1?").arg(file.fileName()), [this, file] { Choose(file); });
        Choose(file);
    }

    // Accepts the save of `file` once the file written for it may be
    // replaced: another file than `file` that exists there is asked about,
    // and No to that closes the dialog as cancelled. The file that Yes was
    // said to (`confirmedAgreed`: to `file` itself) may be replaced; without
    // the prompt, whatever holds the written name now.
    void CheckWritten(const QFileInfo& file, bool confirmedAgreed)
    {
        const text::Text confirmed = FromQString(file.absoluteFilePath());
        const text::Text written = writtenPathOf_ ? writtenPathOf_(confirmed) : confirmed;
        const QFileInfo writtenFile(ToQString(written));
        if (!settings_.overwritePrompt)
            return Choose(file, written, sys::IdentityOf(written));
        if (!written.empty() && written != confirmed && writtenFile.exists())
            return Ask(ReplaceQuestion(writtenFile),
                       [this, file, written] { Choose(file, written, sys::IdentityOf(written)); }, [this] { reject(); });
        Choose(file, written, confirmedAgreed && written == confirmed ? sys::IdentityOf(written) : std::nullopt);
    }

    void Choose(const QFileInfo& file) { Choose(file, FromQString(file.absoluteFilePath()), std::nullopt); }

    void Choose(const QFileInfo& file, const text::Text& written, std::optional<sys::FileIdentity> replacing)
    {
        chosen_ = file.absoluteFilePath();
        written_ = written;
        replacing_ = replacing;
        QDialog::accept();
    }

    static QString ReplaceQuestion(const QFileInfo& file)
    {
        return tr("%1 already exists.\nDo you want to replace it?").arg(file.fileName());
    }

    void Refuse(const QString& message) { ShowBox(QMessageBox::Warning, message, QMessageBox::Ok, {}, {}); }

    // Asks `question`; Yes runs `onYes`; No runs `onNo`, or leaves the dialog
    // open when there is none.
    void Ask(const QString& question, std::function<void()> onYes, std::function<void()> onNo = {})
    {
        ShowBox(QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No, std::move(onYes),
                std::move(onNo));
    }

    void ShowBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                 std::function<void()> onYes, std::function<void()> onNo)
    {
        auto* box = new QMessageBox(icon, windowTitle(), text, buttons, this);
        ApplyKitPalette(*box);
        box->setWindowModality(Qt::WindowModal);
        connect(box, &QMessageBox::finished, this, [box, onYes = std::move(onYes), onNo = std::move(onNo)] {
            const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
            box->deleteLater();
            if (yes && onYes)
                onYes();
            else if (!yes && onNo)
                onNo();
        });
        box->show();
    }

    const CommonDlgSettings settings_;
    const WrittenPathOf writtenPathOf_;
    QString chosen_;
    text::Text written_;
    std::optional<sys::FileIdentity> replacing_;
};

// The detail view's size, type and date columns as wide as their texts, in
// the user's language, once a folder's entries are known; the name column
// takes the rest of the view.
void FitDetailColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (view == nullptr || model == nullptr)
        return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
        for (int column = 1; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
    });
}

void Configure(FileDialog& dialog, const CommonDlgSettings& settings)
{
    const text::Text& fileName = settings.fileName;
    const bool save = settings.type == CommonDlgType::Save;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // asked by FileDialog::accept
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    FitDetailColumns(dialog);
    ApplyKitPalette(dialog);
    dialog.setStyleSheet(DialogStyleSheet());
    if (!settings.title.empty())
        dialog.setWindowTitle(ToQString(settings.title));
    const QStringList filters = NameFilters(ToQString(settings.filter));
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(settings.initialFilter, filters.first()));
    }

    const QFileInfo offered(ToQString(fileName));
    QString folder = ToQString(settings.initialFolder);
    if (folder.isEmpty())
        folder = !fileName.empty() && offered.path() != QStringLiteral(".") ? offered.absolutePath()
                                                                            : QDir::currentPath();
    dialog.setDirectory(folder);
    if (fileName.empty())
        return;
    if (QLineEdit* nameBox = dialog.NameBox())
        nameBox->setText(offered.fileName());
}

}  // namespace

CommonDlg::CommonDlg(QWidget* owner, CommonDlgSettings settings)
    : owner_(owner), settings_(std::move(settings))
{
}

text::Text CommonDlg::FileName() const
{
    return CallOnWindowThread([this] { return settings_.fileName; }, text::Text{});
}

void CommonDlg::FileName(const text::Text& fileName)
{
    RunOnWindowThread([&] { settings_.fileName = fileName; });
}

const CommonDlgSettings& CommonDlg::Settings() const
{
    return settings_;
}

QWidget* CommonDlg::Owner() const
{
    return owner_.data();
}

namespace {

// Shows the dialog; when it is confirmed, records the confirmed path as the
// settings ask and gives the file the save writes for it.
std::optional<SaveTarget> ShowFileDialog(CommonDlg& dialog, WrittenPathOf writtenPathOf)
{
    std::optional<SaveTarget> written;
    const auto make = [&]() -> std::unique_ptr<QDialog> {
        const CommonDlgSettings& settings = dialog.Settings();
        auto box = std::make_unique<FileDialog>(dialog.Owner(), settings, std::move(writtenPathOf));
        Configure(*box, settings);
        return box;
    };
    const auto read = [&](const QDialog& box, int result) {
        if (result != QDialog::Accepted)
            return;
        const auto& fileDialog = static_cast<const FileDialog&>(box);
        const QFileInfo chosen(fileDialog.Chosen());
        dialog.FileName(FromQString(chosen.absoluteFilePath()));
        if (!dialog.Settings().keepCurrentDirectory)
            QDir::setCurrent(chosen.absolutePath());
        written = fileDialog.Written();
    };
    AwaitDialog(make, read);
    return written;
}

}  // namespace

bool OpenCommonDialog(CommonDlg& dialog)
{
    return ShowFileDialog(dialog, {}).has_value();
}

std::optional<SaveTarget> OpenSaveDialog(CommonDlg& dialog, WrittenPathOf writtenPathOf)
{
    return ShowFileDialog(dialog, std::move(writtenPathOf));
}

}  // namespace platform::ui
