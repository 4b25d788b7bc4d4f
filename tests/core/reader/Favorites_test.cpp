/*
 * Drives the favourites list through adding, loading and removing, each test in its own TempHome.
 * The URL identifies an entry, so adding a known one changes its title in place. A file that
 * cannot be parsed makes adding fail and stays as it was.
 */
#include "core/reader/Favorites.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

TEST(Favorites, AddListRemove) {
  TempHome home;
  EXPECT_TRUE(LoadFavorites().empty());
  ASSERT_TRUE(AddFavorite("Page <one> & \"two\"", "http://127.0.0.1/a?x=1&y=2"));
  ASSERT_TRUE(AddFavorite("", "http://127.0.0.1/b"));
  ASSERT_TRUE(AddFavorite("Renamed", "http://127.0.0.1/a?x=1&y=2"));
  auto list = LoadFavorites();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].title, "Renamed");
  EXPECT_EQ(list[0].url, "http://127.0.0.1/a?x=1&y=2");
  EXPECT_EQ(list[0].added.size(), 19u);
  // Added with an empty title, so the URL stands in for it.
  EXPECT_EQ(list[1].title, "http://127.0.0.1/b");
  ASSERT_TRUE(RemoveFavorite("http://127.0.0.1/a?x=1&y=2"));
  list = LoadFavorites();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].url, "http://127.0.0.1/b");
}

TEST(Favorites, BrokenFileIsKept) {
  TempHome home;
  WriteAll(FavoritesFilePath(), "<favorites><item>");
  std::string error;
  EXPECT_FALSE(AddFavorite("t", "http://127.0.0.1/"));
  EXPECT_FALSE(AddFavorite("t", "http://127.0.0.1/", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadAll(FavoritesFilePath()), "<favorites><item>");
  EXPECT_TRUE(LoadFavorites().empty());
}
