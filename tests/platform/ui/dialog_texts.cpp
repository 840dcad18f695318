// The save dialog's texts as the user reads them after the runtime's start-up:
//   dialog_texts FOLDER
// Starts as the programs do and shows the save dialog offering FOLDER/song.mp3,
// which it makes first. Confirming that name asks whether to replace it; a
// name in a missing folder is refused. Writes, one a line in UTF-8 (line
// breaks inside a text as "|"): the dialog's title, its buttons' texts, the
// question, its buttons' texts and the refusal; then cancels the dialog.
#include <cstdio>
#include <fstream>
#include <string>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "platform/ui/kit.h"
#include "ui_test_support.h"

namespace {

void Say(QString line)
{
    std::puts(line.replace(QLatin1Char('\n'), QLatin1Char('|')).toStdString().c_str());
}

QString ButtonTexts(const QList<QAbstractButton*>& buttons)
{
    QStringList texts;
    for (const QAbstractButton* button : buttons)
        texts << button->text();
    return texts.join(QLatin1Char(' '));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string offered = std::string(argv[1]) + "/song.mp3";
    std::ofstream(offered) << "x";
    platform::ui::LoadWindowTemplates();

    ui_test::WhenOpen<QFileDialog>([](QFileDialog* dialog) {
        Say(dialog->windowTitle());
        Say(ButtonTexts(dialog->findChild<QDialogButtonBox*>()->buttons()));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ui_test::WhenOpen<QMessageBox>([dialog, name](QMessageBox* question) {
            Say(question->text());
            Say(ButtonTexts(question->buttons()));
            QTest::keyClick(question, Qt::Key_Escape);
            ui_test::WhenOpen<QMessageBox>([dialog, name](QMessageBox* warning) {
                Say(warning->text());
                QTest::keyClick(warning, Qt::Key_Return);
                QTimer::singleShot(0, dialog, [name] { QTest::keyClick(name, Qt::Key_Escape); });
            });
            QTimer::singleShot(0, dialog, [name] {
                name->setText(QStringLiteral("missing/x.mp3"));
                QTest::keyClick(name, Qt::Key_Return);
            });
        });
        QTest::keyClick(name, Qt::Key_Return);
    });

    platform::ui::CommonDlgSettings settings;
    settings.type = platform::ui::CommonDlgType::Save;
    settings.overwritePrompt = true;
    settings.pathMustExist = true;
    settings.fileName = platform::text::Utf8ToGbk(offered);
    platform::ui::CommonDlg dialog(nullptr, settings);
    return platform::ui::OpenCommonDialog(dialog) ? 1 : 0;
}
