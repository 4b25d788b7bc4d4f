// The reader's bookmark list, kept in data/favorites.xml.
#pragma once

#include <string>
#include <vector>

struct Favorite {
  std::string title;
  std::string url;
  std::string added;  // "yyyy-mm-dd hh:nn:ss"
};

std::string FavoritesFilePath();  // DataFolder() + "favorites.xml"

// The bookmarks in the order they were added; empty when the file is missing or
// cannot be read.
std::vector<Favorite> LoadFavorites();

// Appends a bookmark (an empty title stands for the address). An address that is
// there already only gets the new title. False with error when the file cannot
// be written; a file that is not readable XML is kept and not overwritten.
bool AddFavorite(const std::string& title, const std::string& url, std::string* error = nullptr);

// Removes every bookmark of the address; false when the file cannot be written.
bool RemoveFavorite(const std::string& url, std::string* error = nullptr);
