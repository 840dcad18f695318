#include <cstdint>
#include <tuple>
#include <vector>

#include <QHeaderView>
#include <QTest>
#include <QWindow>
#include <gmock/gmock.h>

#include "platform/ui/kit.h"
#include "ui_test_support.h"

namespace {

using namespace platform::ui;
using platform::text::Text;
using ui_test::Gbk;
using Event = std::tuple<int, std::int32_t, std::int32_t>;

// The player's list corner: a category list and a song list.
class ListForm : public FormWindow {
public:
    ListForm() : FormWindow(Gbk("列表"), 50, 50, 380, 540)
    {
        for (int event : {SuperlistboxEx::ActivateEvent, SuperlistboxEx::ContextEvent})
            超级列表框EX1.BindEvent(event, [this, event](std::int32_t row, std::int32_t column) {
                events.emplace_back(event, row, column);
            });
        列表框EX1.BindEvent(ListboxEx::SelectEvent,
                            [this](std::int32_t index) { events.emplace_back(ListboxEx::SelectEvent, index, 0); });
        ui_test::Show(*this);
    }

    WindowEx 窗口EX1{this, 0, 0, 60, 60};                  // skinned frame
    ListboxEx 列表框EX1{this, 2, 45, 86, 427};             // categories
    SuperlistboxEx 超级列表框EX1{this, 89, 45, 289, 427};  // songs
    std::vector<Event> events;
};

// A song list of three rows under one column, filled from a worker thread as
// the program does.
void FillSongs(SuperlistboxEx& list)
{
    ui_test::OnWorker([&] {
        exui_charulie_SuperlistboxEx(list, 1, 289, Gbk("歌曲名称"));
        for (std::int32_t row = 1; row <= 3; ++row) {
            exui_jiaruxiangmu_SuperlistboxEx(list);
            exui_zhibiaoti_SuperlistboxEx(list, row, 1, Gbk("歌") + std::to_string(row));
            exui_zhishuzhi_SuperlistboxEx(list, row, 100 + row, 1);
        }
    });
}

QPoint CellCentre(SuperlistboxEx& list, std::int32_t row, std::int32_t column)
{
    return list.CellRect(row, column).center();
}

TEST(ListboxEx, ItemsKeepTextAndValueAndOutOfRangeReadsZero)
{
    ListForm form;
    ListboxEx& list = form.列表框EX1;
    const Text oddBytes = "\x81\x30\xff";  // not a whole GBK character: kept as given
    EXPECT_EQ(exui_jiaruxiangmu_ListboxEx(list, Gbk("流行"), std::nullopt, 12), 1);
    EXPECT_EQ(exui_jiaruxiangmu_ListboxEx(list, oddBytes), 2);
    EXPECT_EQ(list.ItemText(1), Gbk("流行"));
    EXPECT_EQ(list.ItemText(2), oddBytes);
    for (const auto& [index, value] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {1, 12}, {2, 0}, {0, 0}, {-1, 0}, {3, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}})
        EXPECT_EQ(exui_qushuzhi_ListboxEx(list, index), value) << "index " << index;
    EXPECT_TRUE(form.events.empty()) << "adding items raises nothing";
}

TEST(ListboxEx, ClickAndEnterReportTheChosenIndex)
{
    ListForm form;
    ListboxEx& list = form.列表框EX1;
    for (const char* name : {"流行", "摇滚", "民谣"})
        exui_jiaruxiangmu_ListboxEx(list, Gbk(name));

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_THAT(form.events, testing::ElementsAre(Event{0, 2, 0}, Event{0, 2, 0}, Event{0, 3, 0}));
}

TEST(SuperlistboxEx, ColumnsInsertAtTheirPosition)
{
    ListForm form;
    SuperlistboxEx& list = form.超级列表框EX1;
    EXPECT_EQ(list.ColumnCount(), 0);
    EXPECT_EQ(exui_charulie_SuperlistboxEx(list, 1, 200, Gbk("歌曲名称")), 1);
    exui_jiaruxiangmu_SuperlistboxEx(list);
    exui_zhibiaoti_SuperlistboxEx(list, 1, 1, Gbk("月光"));
    exui_zhishuzhi_SuperlistboxEx(list, 1, 42, 1);
    // A column put before the first moves the cells right with their titles.
    EXPECT_EQ(exui_charulie_SuperlistboxEx(list, 1, 50, "No."), 1);
    EXPECT_EQ(exui_charulie_SuperlistboxEx(list, 99, 60, "Tail"), 3);
    EXPECT_EQ(exui_charulie_SuperlistboxEx(list, -5, 40, "Head"), 1);
    EXPECT_EQ(list.ColumnCount(), 4);
    EXPECT_EQ(list.ColumnTitle(1), "Head");
    EXPECT_EQ(list.ColumnTitle(2), "No.");
    EXPECT_EQ(list.ColumnTitle(3), Gbk("歌曲名称"));
    EXPECT_EQ(list.ColumnWidth(3), 200);
    EXPECT_EQ(exui_qubiaoti_SuperlistboxEx(list, 1, 3), Gbk("月光"));
    EXPECT_EQ(exui_qushuzhi_SuperlistboxEx(list, 1, 3), 42);
    EXPECT_EQ(exui_qubiaoti_SuperlistboxEx(list, 1, 2), "");
}

TEST(SuperlistboxEx, CellsAndRowValuesWithOutOfRangeResults)
{
    ListForm form;
    SuperlistboxEx& list = form.超级列表框EX1;
    FillSongs(list);
    exui_zhishuzhi_SuperlistboxEx(list, 2, 77, 0);   // the row's own value
    exui_zhishuzhi_SuperlistboxEx(list, 9, 5, 1);    // no such row: ignored
    exui_zhishuzhi_SuperlistboxEx(list, 1, 5, 2);    // no such column: ignored
    EXPECT_FALSE(exui_zhibiaoti_SuperlistboxEx(list, 4, 1, "x"));
    EXPECT_EQ(list.RowCount(), 3);

    struct Case {
        std::int32_t row, column, value;
        Text text;
    };
    for (const Case& c : std::vector<Case>{{1, 1, 101, Gbk("歌1")},
                                           {3, 1, 103, Gbk("歌3")},
                                           {2, 0, 77, ""},   // row value; column 0 has no text
                                           {1, 0, 0, ""},    // row value never set
                                           {0, 1, 0, ""},
                                           {-1, 1, 0, ""},
                                           {4, 1, 0, ""},
                                           {1, 2, 0, ""},
                                           {1, -1, 0, ""},
                                           {INT32_MAX, INT32_MAX, 0, ""}}) {
        EXPECT_EQ(exui_qushuzhi_SuperlistboxEx(list, c.row, c.column), c.value) << c.row << "," << c.column;
        EXPECT_EQ(exui_qubiaoti_SuperlistboxEx(list, c.row, c.column), c.text) << c.row << "," << c.column;
    }

    EXPECT_EQ(exui_jiaruxiangmu_SuperlistboxEx(list, 9), 4);
    EXPECT_EQ(exui_qushuzhi_SuperlistboxEx(list, 4, 0), 9);
    exui_shanchuquanbu_SuperlistboxEx(list);
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.ColumnCount(), 1);
    EXPECT_EQ(exui_qushuzhi_SuperlistboxEx(list, 1, 1), 0);
    EXPECT_TRUE(form.events.empty()) << "the program's own writes raise nothing";
}

TEST(SuperlistboxEx, DoubleClickAndEnterActivateAndContextClickReportsTheCell)
{
    ListForm form;
    SuperlistboxEx& list = form.超级列表框EX1;
    FillSongs(list);

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 2, 1));
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Enter);
    // A right click through the window, as the window system delivers it.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {},
                      list.viewport()->mapTo(&form, CellCentre(list, 1, 1)));
    // A right click below the last row points at no cell.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {},
                      list.viewport()->mapTo(&form, QPoint(20, list.viewport()->height() - 5)));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 3, 1));

    EXPECT_THAT(form.events, testing::ElementsAre(Event{SuperlistboxEx::ActivateEvent, 2, 1},
                                                  Event{SuperlistboxEx::ActivateEvent, 3, 1},
                                                  Event{SuperlistboxEx::ContextEvent, 1, 1}));
}

}  // namespace
