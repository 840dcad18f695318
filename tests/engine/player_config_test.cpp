// The configuration accessor against the recording caller library: what it
// writes, how it reads texts back as integers, flags and lists.
#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/player_config.h"
#include "fake_caller_control.h"

namespace engine {
namespace {

using ::testing::ElementsAreArray;

class PlayerConfigTest : public ::testing::Test {
protected:
    PlayerConfigTest() { config.SetHandle(7); }

    testing::FakeCaller fake;
    PlayerConfig config;
};

TEST_F(PlayerConfigTest, RawOperationsPassHandleNumberAndValueAndCopyTheText)
{
    fake.SetResult(-3);
    EXPECT_EQ(config.SetConfig(40, "abc"), -3);
    fake.SetConfigText(40, "value");
    EXPECT_EQ(config.GetConfig(40), "value");
    fake.SetConfigText(40, nullptr);
    EXPECT_EQ(config.GetConfig(40), "");
    EXPECT_EQ(fake.TakeLog(),
              "APlayer_SetConfigA(7,40,\"abc\")\nAPlayer_GetConfigA(7,40)\nAPlayer_GetConfigA(7,40)\n");
}

TEST(PlayerConfigHandle, NewAccessorPassesHandleZeroAndDestroyHookClearsIt)
{
    testing::FakeCaller fake;
    PlayerConfig config;
    config.GetConfig1();
    config.SetConfig2("x");
    EXPECT_EQ(fake.TakeLog(), "APlayer_GetConfigA(0,1)\nAPlayer_SetConfigA(0,2,\"x\")\n");

    config.SetHandle(9);
    const auto copy = config.Clone();
    config.OnDestroy();
    EXPECT_EQ(config.Handle(), 0);
    EXPECT_EQ(copy->Handle(), 9);
    EXPECT_EQ(fake.TakeLog(), "");
}

TEST_F(PlayerConfigTest, FlagSetsWriteOneOnlyForOne)
{
    const struct {
        std::int32_t value;
        const char* written;
    } cases[] = {{1, "\"1\""}, {0, "\"0\""}, {2, "\"0\""}, {-1, "\"0\""}};
    for (const auto& c : cases) {
        config.SetConfig8FromBool(c.value);
        EXPECT_EQ(fake.TakeLog(), std::string("APlayer_SetConfigA(7,8,") + c.written + ")\n") << c.value;
    }
}

TEST_F(PlayerConfigTest, FlagGetsAreOnOnlyForTheExactTextOne)
{
    const struct {
        const char* text;
        bool on;
    } cases[] = {{"1", true}, {" 1", false}, {"1 ", false}, {"01", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        fake.SetConfigText(12, c.text);
        EXPECT_EQ(config.GetConfig12AsBool(), c.on) << (c.text != nullptr ? c.text : "no text");
    }
}

TEST_F(PlayerConfigTest, IntegerGetsReadNumbersTruncateAndWrap)
{
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"42", 42},
        {"-7.9", -7},
        {"1e3", 1000},
        {"2d2", 200},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {nullptr, 0},
        {"\xA3\xB4\xA3\xB2", 42},  // full-width digits ４２
        {"4294967297", 1},         // 2^32 + 1
        {"2147483648", INT32_MIN},  // 2^31
        {"1e400", 0},
    };
    const std::function<std::int32_t()> gets[] = {
        [&] { return config.GetConfig5AsInt(); },  [&] { return config.GetConfig6AsInt(); },
        [&] { return config.GetConfig7AsInt(); },  [&] { return config.GetConfig13AsInt(); },
        [&] { return config.GetConfig29AsInt(); }, [&] { return config.GetConfig30AsInt(); },
        [&] { return config.GetConfig31AsInt(); }, [&] { return config.GetConfig32AsInt(); },
    };
    const std::int32_t numbers[] = {5, 6, 7, 13, 29, 30, 31, 32};
    for (std::size_t i = 0; i < std::size(gets); ++i) {
        for (const auto& c : cases) {
            fake.SetConfigText(numbers[i], c.text);
            EXPECT_EQ(gets[i](), c.value) << "number " << numbers[i] << ", text "
                                          << (c.text != nullptr ? c.text : "none");
        }
    }
}

TEST_F(PlayerConfigTest, SetsWriteTheirNumbersAndOnlyThreeGiveTheResult)
{
    fake.SetResult(17);
    config.SetConfig2("a");
    config.SetConfig3("b");
    config.SetConfig6FromInt(-5);
    config.SetConfig9FromBool(1);
    config.SetConfig11("c");
    config.SetConfig13FromInt(2147483647);
    config.SetConfig18FromInt(0);
    config.SetConfig19("d");
    config.ClearConfig21();
    config.SetConfig23("e");
    EXPECT_EQ(config.SetConfig24("f"), 17);
    EXPECT_EQ(config.SetConfig25("g"), 17);
    config.EnableConfig26();
    config.DisableConfig26();
    EXPECT_EQ(fake.TakeLog(),
              "APlayer_SetConfigA(7,2,\"a\")\n"
              "APlayer_SetConfigA(7,3,\"b\")\n"
              "APlayer_SetConfigA(7,6,\"-5\")\n"
              "APlayer_SetConfigA(7,9,\"1\")\n"
              "APlayer_SetConfigA(7,11,\"c\")\n"
              "APlayer_SetConfigA(7,13,\"2147483647\")\n"
              "APlayer_SetConfigA(7,18,\"0\")\n"
              "APlayer_SetConfigA(7,19,\"d\")\n"
              "APlayer_SetConfigA(7,21,\"\")\n"
              "APlayer_SetConfigA(7,23,\"e\")\n"
              "APlayer_SetConfigA(7,24,\"f\")\n"
              "APlayer_SetConfigA(7,25,\"g\")\n"
              "APlayer_SetConfigA(7,26,\"1\")\n"
              "APlayer_SetConfigA(7,26,\"0\")\n");
}

TEST_F(PlayerConfigTest, TextGetsReadTheirNumbers)
{
    const std::function<Text()> gets[] = {
        [&] { return config.GetConfig1(); },  [&] { return config.GetConfig2(); },
        [&] { return config.GetConfig3(); },  [&] { return config.GetConfig4(); },
        [&] { return config.GetConfig11(); }, [&] { return config.GetConfig22(); },
        [&] { return config.GetConfig23(); },
    };
    const std::int32_t numbers[] = {1, 2, 3, 4, 11, 22, 23};
    for (std::size_t i = 0; i < std::size(gets); ++i) {
        fake.SetConfigText(numbers[i], "t");
        EXPECT_EQ(gets[i](), "t");
        EXPECT_EQ(fake.TakeLog(), "APlayer_GetConfigA(7," + std::to_string(numbers[i]) + ")\n");
    }
}

TEST_F(PlayerConfigTest, OptionalFlagsWriteOnlyWhenGivenThenReadAfresh)
{
    const std::function<bool(std::optional<std::int32_t>)> flags[] = {
        [&](auto v) { return config.Config14Flag(v); }, [&](auto v) { return config.Config15Flag(v); },
        [&](auto v) { return config.Config16Flag(v); }, [&](auto v) { return config.Config17Flag(v); },
        [&](auto v) { return config.Config27Flag(v); }, [&](auto v) { return config.Config28Flag(v); },
    };
    const std::int32_t numbers[] = {14, 15, 16, 17, 27, 28};
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        const std::string n = std::to_string(numbers[i]);
        fake.SetConfigText(numbers[i], "1");
        EXPECT_TRUE(flags[i](std::nullopt));
        EXPECT_EQ(fake.TakeLog(), "APlayer_GetConfigA(7," + n + ")\n");
        EXPECT_TRUE(flags[i](0));  // the fake keeps its text: the read is fresh, not the value written
        EXPECT_EQ(fake.TakeLog(), "APlayer_SetConfigA(7," + n + ",\"0\")\nAPlayer_GetConfigA(7," + n + ")\n");
    }
}

TEST_F(PlayerConfigTest, ListGetKeepsEveryPieceAndReplacesTheItems)
{
    const struct {
        const char* text;
        std::vector<Text> items;
    } cases[] = {
        {"a;b", {"a", "b"}},
        {"a;;b", {"a", "", "b"}},
        {";a", {"", "a"}},
        {"a;", {"a", ""}},
        {"", {""}},
        {nullptr, {""}},
        {"\xB8\x3B;x", {"\xB8\x3B", "x"}},  // a double-byte character whose second byte is ';'
    };
    for (const auto& c : cases) {
        fake.SetConfigText(10, c.text);
        TextArray items(std::vector<Text>{"old", "older"});
        EXPECT_EQ(config.GetConfig10List(items), static_cast<std::int32_t>(c.items.size()));
        EXPECT_THAT(std::vector<Text>(items.begin(), items.end()), ElementsAreArray(c.items)) << (c.text != nullptr ? c.text : "no text");
    }
}

}  // namespace
}  // namespace engine
