#include "player/category_list.h"

#include <algorithm>
#include <cstddef>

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
    // The items go in a thousand at a time, so the window thread serves its
    // other events in between.
    constexpr std::size_t itemsPerStep = 1000;
    for (std::size_t first = 0; first < categories.size(); first += itemsPerStep) {
        const std::size_t last = std::min(categories.size(), first + itemsPerStep);
        ui::RunOnWindowThread([&] {
            for (std::size_t i = first; i < last; ++i) {
                ui::exui_jiaruxiangmu_ListboxEx(window.列表框EX1, categories[i].name, std::nullopt, categories[i].number);
            }
        });
    }
    ui::RunOnWindowThread([] { PageCounter = 1; });
}

}  // namespace player
