// The save dialog's texts as the user reads them after the runtime's start-up:
//   dialog_texts FOLDER [columns]
// Starts as the programs do and shows the save dialog offering FOLDER/song.mp3,
// which it makes first. Confirming that name asks whether to replace it; a
// name in a missing folder is refused. Writes, one a line in UTF-8 (line
// breaks inside a text as "|"): the dialog's title, its buttons' texts, the
// question, its buttons' texts and the refusal; then cancels the dialog.
// With "columns", FOLDER also holds a large song, a text file and a folder,
// and the dialog shows its detail view at its own size. Once every cell and
// column title is drawn whole, or after a while (then first writing the
// widths of the view and of its columns), it writes the column titles
// and the number of cells, then each cut-off text as "cut: TEXT (needs N,
// has M)", where a cell's room is its column's width within the view; then
// cancels the dialog.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QDialogButtonBox>
#include <QAbstractItemDelegate>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyleOptionViewItem>
#include <QTreeView>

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

// The options the view draws its cells with (as QAbstractItemView sets them).
QStyleOptionViewItem CellOptions(const QTreeView& view)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    option.font = view.font();
    const int icon = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(icon, icon);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = view.textElideMode();
    option.showDecorationSelected = view.style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, &view);
    option.locale = view.locale();
    option.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    option.widget = &view;
    return option;
}

// The column titles and cells of `view` that are drawn cut off: wider than
// their column, or in a column that does not fit in the view.
QStringList CutTexts(const QTreeView& view, int* cells)
{
    QStringList cut;
    const QHeaderView* header = view.header();
    const QAbstractItemModel* model = view.model();
    const QStyleOptionViewItem option = CellOptions(view);
    const auto check = [&](const QString& text, int needs, int column) {
        const int has = header->sectionSize(column);
        const int left = header->sectionViewportPosition(column);
        if (needs > has || left < 0 || left + has > view.viewport()->width())
            cut << QStringLiteral("cut: %1 (needs %2, has %3)").arg(text).arg(needs).arg(has);
    };
    *cells = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        check(model->headerData(column, Qt::Horizontal).toString(), header->sectionSizeHint(column), column);
        for (int row = 0; row < model->rowCount(view.rootIndex()); ++row) {
            const QModelIndex cell = model->index(row, column, view.rootIndex());
            int needs = view.itemDelegateForIndex(cell)->sizeHint(option, cell).width();
            if (column == 0 && view.rootIsDecorated())
                needs += view.indentation();
            check(cell.data().toString(), needs, column);
            ++*cells;
        }
    }
    return cut;
}

// Shows the detail view of `dialog` once it lists `rows` entries, and writes
// what CutTexts finds.
void SayCutColumns(QFileDialog* dialog, int rows)
{
    dialog->setViewMode(QFileDialog::Detail);
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    int cells = 0;
    const auto listed = [&] { return view->isVisible() && view->model()->rowCount(view->rootIndex()) == rows; };
    if (!QTest::qWaitFor([&] { return listed() && CutTexts(*view, &cells).isEmpty(); }, 5000)) {
        const QHeaderView* header = view->header();
        QStringList widths;
        for (int column = 0; column < header->count(); ++column)
            widths << QString::number(header->sectionSize(column));
        Say(QStringLiteral("view %1 wide, columns %2").arg(view->viewport()->width()).arg(widths.join(QLatin1Char(' '))));
    }
    dialog->grab();
    const QStringList cut = CutTexts(*view, &cells);
    QStringList titles;
    for (int column = 0; column < view->header()->count(); ++column)
        titles << view->model()->headerData(column, Qt::Horizontal).toString();
    Say(titles.join(QLatin1Char(',')));
    Say(QStringLiteral("%1 cells").arg(cells));
    for (const QString& text : cut)
        Say(text);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool columns = argc == 3 && std::string(argv[2]) == "columns";
    if (argc != 2 && !columns)
        return 2;
    const std::string folder = argv[1];
    const std::string offered = folder + "/song.mp3";
    std::ofstream(offered) << "x";
    if (columns) {
        std::filesystem::resize_file(offered, 10'800'000);
        std::ofstream(folder + "/第一首歌的歌词.txt") << "la la la";
        std::filesystem::create_directory(folder + "/歌曲");
    }
    platform::ui::LoadWindowTemplates();

    ui_test::WhenOpen<QFileDialog>([columns](QFileDialog* dialog) {
        if (columns) {
            SayCutColumns(dialog, 3);
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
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
