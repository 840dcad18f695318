#include "player/category_list.h"

#include "platform/ui/kit.h"
#include "player/globals.h"
#include "player/page_search.h"
#include "player/player_window.h"
#include "site_client/site_address.h"

namespace player {

namespace ui = platform::ui;

void LoadCategoryListThread(std::int32_t /*parameter*/)
{
    platform::ui::CurrentForm<PlayerWindow>::With(LoadCategoryList);
}

void LoadCategoryList(PlayerWindow& window)
{
    const auto categories = SearchPage(
        FetchPageBlock(site_client::SiteAddress() + CategoryPagePath, CategoryBlockStart, CategoryBlockEnd), CategoryPattern,
        CategoryPatternEnd);
    if (categories.empty()) {
        ShowNothingFound();
    }
    ui::RunOnWindowThread([&] {
        for (const auto& category : categories) {
            ui::exui_jiaruxiangmu_ListboxEx(window.列表框EX1, category.name, std::nullopt, category.number);
        }
        PageCounter = 1;
    });
}

}  // namespace player
