/*
 * Checks the message table. Every numbered message has German (0), English (1) and French (3)
 * texts with the same printf fields. Other language numbers fall back to English, and numbers
 * outside the table give an empty string.
 */
#include "engine/storage/Messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// The printf fields of a text, in order ("%s%d" for "'%s' ... %d").
std::string Champs(const std::string& texte) {
  std::string champs;
  // Each % is taken together with the next character, which is then skipped, so %% counts as one
  // pair. A % in last place is ignored because the loop stops one character short.
  for (size_t i = 0; i + 1 < texte.size(); ++i) {
    if (texte[i] != '%') continue;
    champs += texte.substr(i, 2);
    ++i;
  }
  return champs;
}

TEST(Messages, EveryEntryHasThreeLanguagesWithTheSameFields) {
  for (int numero = 0; numero < kNbMessages; ++numero) {
    const auto n = static_cast<NumeroMessage>(numero);
    const std::string allemand = TexteMessage(n, 0);
    const std::string anglais = TexteMessage(n, 1);
    const std::string francais = TexteMessage(n, 3);
    EXPECT_FALSE(allemand.empty() || anglais.empty() || francais.empty()) << numero;
    EXPECT_EQ(Champs(allemand), Champs(anglais)) << numero;
    EXPECT_EQ(Champs(francais), Champs(anglais)) << numero;
  }
}

TEST(Messages, OneSwitchPicksTheLanguage) {
  const struct {
    int16_t langue;
    const char* texte;
  } cas[] = {{0, "Datei '%s' nicht gefunden"}, {3, "Fichier '%s' introuvable"}, {1, "File '%s' not found"},
             {2, "File '%s' not found"}, {-1, "File '%s' not found"}};
  for (const auto& c : cas) EXPECT_STREQ(TexteMessage(MSG_FICHIER_INTROUVABLE, c.langue), c.texte) << c.langue;
  EXPECT_STREQ(TexteMessage(kNbMessages, 1), "");
  EXPECT_STREQ(TexteMessage(static_cast<NumeroMessage>(-1), 1), "");
  // The interface language of this build is English.
  EXPECT_STREQ(TexteMessage(MSG_AUCUNE_PORTEE), "No staff found on the page.");
}

}  // namespace
