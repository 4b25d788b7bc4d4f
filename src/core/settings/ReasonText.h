// Reasons in the user's language. The lower layers (files, XML, downloads,
// accounts) make their reasons of fixed English phrases, which the log keeps as
// they are; what the user is shown goes through ReasonText, which puts every
// listed phrase in the words of the current language file (section "Reasons").
// Paths, numbers and the words of libraries that are not listed stay as they are.
#pragma once

#include <string>
#include <vector>

struct ReasonPhrase {
  const char* key;      // the key in section "Reasons"
  const char* english;  // the phrase as the code makes it; %1 stands for a part that varies
  const char* text;     // the built-in text; %1 is the varying part
};

// Every phrase ReasonText knows, longer ones before the phrases they contain.
const std::vector<ReasonPhrase>& ReasonPhrases();

// The reason with every known phrase in the current language...
std::string ReasonText(const std::string& reason);
// ...or in the language of languageFile ("": the built-in texts).
std::string ReasonText(const std::string& reason, const std::string& languageFile);
