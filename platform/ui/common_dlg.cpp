#include "platform/ui/common_dlg.h"

#include <utility>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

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
// run before the dialog closes.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* owner, const CommonDlgSettings& settings)
        : QFileDialog(owner), settings_(settings)
    {
    }

    // The full path confirmed; empty until the dialog is accepted.
    const QString& Chosen() const { return chosen_; }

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
        if (!Acceptable(file))
            return;
        chosen_ = file.absoluteFilePath();
        QDialog::accept();
    }

    QLineEdit* NameBox() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

private:
    bool Acceptable(const QFileInfo& file)
    {
        if (settings_.pathMustExist && !file.absoluteDir().exists())
            return Refuse(tr("The folder %1 does not exist.").arg(file.absolutePath()));
        if (settings_.type == CommonDlgType::Save)
            return !file.exists() || !settings_.overwritePrompt ||
                   Ask(tr("%1 already exists.\nDo you want to replace it?").arg(file.fileName()));
        if (file.exists())
            return true;
        if (settings_.fileMustExist)
            return Refuse(tr("The file %1 does not exist.").arg(file.fileName()));
        return !settings_.createPrompt || Ask(tr("Create the file %1?").arg(file.fileName()));
    }

    bool Refuse(const QString& message)
    {
        QMessageBox::warning(this, windowTitle(), message);
        return false;
    }

    bool Ask(const QString& question)
    {
        return QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
    }

    const CommonDlgSettings& settings_;
    QString chosen_;
};

void Configure(FileDialog& dialog, const CommonDlgSettings& settings, const text::Text& fileName)
{
    const bool save = settings.type == CommonDlgType::Save;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // asked by FileDialog::accept
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setStyleSheet(KitStyleSheet());
    if (!settings.title.empty())
        dialog.setWindowTitle(ToQString(settings.title));
    const QStringList filters = NameFilters(ToQString(settings.filter));
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(settings.initialFilter, filters.first()));
    }
    if (!settings.defaultExtension.empty())
        dialog.setDefaultSuffix(ToQString(settings.defaultExtension));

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

bool OpenCommonDialog(CommonDlg& dialog)
{
    return CallOnWindowThread(
        [&] {
            const CommonDlgSettings settings = dialog.Settings();
            FileDialog box(dialog.Owner(), settings);
            Configure(box, settings, settings.fileName);
            if (ExecModal(box) != QDialog::Accepted)
                return false;
            const QFileInfo chosen(box.Chosen());
            dialog.FileName(FromQString(chosen.absoluteFilePath()));
            if (!settings.keepCurrentDirectory)
                QDir::setCurrent(chosen.absolutePath());
            return true;
        },
        false);
}

}  // namespace platform::ui
