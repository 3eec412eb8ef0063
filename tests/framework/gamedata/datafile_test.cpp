// The history and information text files: tokens, the index by game, and the texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/datafile.h"
#include "machine/driver.h"

namespace {

// The second field links a clone to its parent: `clone` points to `parent`, while `parent` and
// `other` have none. The fallback test depends on that link.
GameEntry parent{"p", nullptr, "alpha", "Alpha", "1990", "Nobody", nullptr, nullptr, nullptr, nullptr, 0};
GameEntry clone{"c", &parent, "alphab", "Alpha (bootleg)", "1990", "Nobody", nullptr, nullptr, nullptr, nullptr, 0};
GameEntry other{"o", nullptr, "beta", "Beta", "1991", "Nobody", nullptr, nullptr, nullptr, nullptr, 0};

// Works in a fresh temporary folder made the current one, because the text files are opened by
// bare name.
class Texts : public ::testing::Test {
protected:
    std::filesystem::path folder, previous;
    void SetUp() override {
        // An array and not a pointer to a literal, since mkdtemp writes the final name into it.
        char name[] = "/tmp/datafile-XXXXXX";
        ASSERT_TRUE(::mkdtemp(name));
        folder = name;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        game_list[0] = &parent;
        game_list[1] = &clone;
        game_list[2] = &other;
        game_list[3] = nullptr;
        // The indexes outlive a load, so one built from another test's files would otherwise be
        // used for the files of this test.
        release_text_indexes();
    }
    void TearDown() override {
        close_text_file();
        release_text_indexes();
        game_list[0] = nullptr;
        // The process leaves the folder before it is deleted, so later tests do not run in a
        // directory that no longer exists.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return. Binary mode keeps \r and \n as written.
    void put(const char *name, const std::string &text) { std::ofstream(folder / name, std::ios::binary) << text; }
    std::string texts(const GameEntry *game, int expected_result = 0) {
        // Filled with 'x' so that untouched bytes are visible in a comparison, for example when
        // nothing is written for a game without text.
        std::vector<char> buffer(GAME_TEXT_SIZE, 'x');
        EXPECT_EQ(load_game_texts(game, buffer.data()), expected_result);
        return buffer.data();
    }
};

// Tokens as "kind:text" words.
std::string tokens_of(const std::string &text) {
    std::ofstream("tokens.dat", std::ios::binary) << text;
    EXPECT_TRUE(open_text_file("tokens.dat"));
    std::string out;
    const char *token;
    long offset;
    // The numbers in the expected strings are the kinds: 0 comma, 1 equals sign, 2 symbol, 3
    // paragraph break. Text is added for symbols alone.
    for (int kind; (kind = next_text_token(&token, &offset)) != TEXT_END;) {
        if (!out.empty()) out += ' ';
        out += std::to_string(kind);
        if (kind == TEXT_SYMBOL) out += std::string(":") + token;
    }
    close_text_file();
    return out;
}

TEST_F(Texts, TokensAndParagraphBreaks) {
    // A single line break just separates words; each further one in a row gives a 3, with \r\n
    // counting as one break. Breaks at the end of the file give nothing. A symbol is cut at 255
    // characters and its remaining 45 are skipped. The case with \0 passes its length, 6, because
    // the literal would otherwise end at that byte.
    struct Case {
        std::string text, tokens;
    } cases[] = {
        {"$info=a,b  c\td", "2:$info 1 2:a 0 2:b 2:c 2:d"},
        {"a\nb\r\nc\rd", "2:a 2:b 2:c 2:d"},
        {"a\n\nb", "2:a 3 2:b"},
        {"a\r\rb", "2:a 3 2:b"},
        {"a\r\n\r\nb", "2:a 3 2:b"},
        {"a\n\n\nb", "2:a 3 3 2:b"},
        {"a\r\n\r\n\r\nb", "2:a 3 3 2:b"},
        {std::string("a\x01\x7f" "b\0c", 6), "2:a 2:\x7f" "b 2:c"},
        {"", ""},
        {"\n", ""},
        {std::string(300, 'x') + " y", "2:" + std::string(255, 'x') + " 2:y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tokens);
        EXPECT_EQ(tokens_of(c.text), c.tokens);
    }
    // Offsets are those of each token's first byte.
    std::ofstream("tokens.dat", std::ios::binary) << "  ab ,=cd";
    ASSERT_TRUE(open_text_file("tokens.dat"));
    std::vector<long> offsets;
    const char *token;
    long offset;
    while (next_text_token(&token, &offset) != TEXT_END) offsets.push_back(offset);
    // In "  ab ,=cd" the word starts at 2, the comma is at 5, the equals sign at 6 and the second
    // word at 7.
    EXPECT_EQ(offsets, (std::vector<long>{2, 5, 6, 7}));
}

TEST_F(Texts, PrefixComparisonIgnoresCase) {
    EXPECT_EQ(compare_prefix_nocase("$INFO=", "$info", 5), 0);
    EXPECT_EQ(compare_prefix_nocase("abc", "abc", 10), 0);  // stops at the common end
    // The result is the difference of the lower-case letters, so 'C' counts as 'c'. In the next
    // check the shorter text ends first and contributes 0.
    EXPECT_EQ(compare_prefix_nocase("abd", "ABC", 3), 'd' - 'c');
    EXPECT_EQ(compare_prefix_nocase("ab", "abc", 3), -'c');
    EXPECT_EQ(compare_prefix_nocase("xyz", "abc", 0), 0);
}

TEST_F(Texts, EntriesAreIndexedUnderTheirFirstKnownName) {
    put("index.dat",
        "$info=unknown,beta,alpha,\n$bio\ntext\n\n$end\n"
        "$INFO=nothere alpha\n$end\n"   // no comma: the list ends at the unknown name
        "$info = alphab\n$end\n"
        "$info=beta\n$end\n");         // beta's first entry is the one above
    ASSERT_TRUE(open_text_file("index.dat"));
    TextIndexEntry *index = nullptr;
    // Three entries from four: the second has no comma after its unknown name, so alpha is not
    // reached. Beta appears twice because repeated games are not merged.
    EXPECT_EQ(index_text_file(&index), 3);
    ASSERT_TRUE(index);
    EXPECT_EQ(index[0].game, &other);
    // The offset is that of the matching name, not of "$info": 6 characters for "$info=" and 8 for
    // "unknown," put beta at 14.
    EXPECT_EQ(index[0].offset, 14);
    EXPECT_EQ(index[1].game, &clone);
    EXPECT_EQ(index[2].game, &other);
    EXPECT_EQ(index[3].game, nullptr);
    EXPECT_EQ(index[3].offset, 0);
    // The index is allocated for the caller, who has to free it.
    std::free(index);
}

TEST_F(Texts, TextsOfBothFilesWithTheParentsFallback) {
    // $BIOgraphy is accepted for "$bio" because tags are compared by prefix without regard to
    // case. In the output a comma moves up to the word before it, and line breaks within a
    // paragraph become spaces.
    put("history.dat",
        "$info=alpha,\n$BIOgraphy\n\nAlpha was made , in 1990.\nBy nobody.\n\nSecond\tparagraph.\n\n$end\n\n"
        "$info=beta\n$info\n$bio\nlost\n");
    put("zoltinfo.dat", "$info=alphab\n$zolt\n\nBootleg = clone\n\n$end\n");
    // The clone has no history of its own: its parent's, then its own information.
    EXPECT_EQ(texts(&clone), "\nAlpha was made, in 1990. By nobody. \nSecond paragraph. \n\nBootleg = clone \n");
    EXPECT_EQ(texts(&parent), "\nAlpha was made, in 1990. By nobody. \nSecond paragraph. \n");
    // beta's entry has no "$bio" before the next "$info".
    EXPECT_EQ(texts(&other, 1), "");

    // The indexes were made at the first load and are kept.
    put("history.dat", "$info=beta\n$bio\nchanged\n");
    // The new file does contain a text for beta, but the lookup still goes through the index of
    // the old one and finds none.
    EXPECT_EQ(texts(&other, 1), "");
    std::filesystem::remove(folder / "zoltinfo.dat");
    std::filesystem::remove(folder / "history.dat");
    EXPECT_EQ(texts(&parent, 1), "");
}

TEST_F(Texts, TextThatDoesNotFitEndsAfterTheLastPiece) {
    put("history.dat", "$info=alpha\n$bio\nabc def, ghi\n");
    ASSERT_TRUE(open_text_file("history.dat"));
    TextIndexEntry *index = nullptr;
    ASSERT_EQ(index_text_file(&index), 1);
    // A piece is written whole or not at all, and the terminator needs a byte. The full text has
    // 13 characters, so 14 holds it and 13 drops "ghi ". At 9 the comma no longer fits, since "abc
    // def, " needs 10.
    struct Case {
        int size;
        const char *text;
    } cases[] = {{100, "abc def, ghi "}, {14, "abc def, ghi "}, {13, "abc def, "}, {9, "abc def "}, {5, "abc "}, {4, ""}, {1, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // Eight extra bytes of '#' follow the stated size, so a write just past the end changes
        // buffer[c.size].
        std::vector<char> buffer(c.size + 8, '#');
        EXPECT_EQ(load_text_entry(&parent, buffer.data(), c.size, index, "$bio"), 0);
        EXPECT_STREQ(buffer.data(), c.text);
        EXPECT_EQ(buffer[c.size], '#');
    }
    std::vector<char> buffer(16);
    EXPECT_EQ(load_text_entry(&other, buffer.data(), 16, index, "$bio"), 1);
    std::free(index);
}

}  // namespace
