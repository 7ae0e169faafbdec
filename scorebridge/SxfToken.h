// The keywords of the score exchange file, in the order of their token numbers.
#pragma once

enum ESxfToken : int {
  eSxfNone = -1,
  eSxfDebutDocument = 0, eSxfTonalite, eSxfDivTemp, eSxfDebutPortee, eSxfType, eSxfAccolade,
  eSxfDebutMesure, eSxfDebutRepetition, eSxfFinRepetition, eSxfRepetePrecedente, eSxfDebutNote,
  eSxfDureeNote, eSxfPosNote, eSxfInterligne, eSxfAccroche, eSxfStaccato, eSxfTrille,
  eSxfMordantInf, eSxfMordantSup, eSxfQueueNormale, eSxfQueueBasse, eSxfDebutLiaison,
  eSxfFinLiaison, eSxfBecarre, eSxfDiese, eSxfBemol, eSxfDoubleDiese, eSxfDoubleBemol,
  eSxfDebutAppogiature, eSxfFinAppogiature, eSxfFinNote, eSxfFinMesure, eSxfFinPortee,
  eSxfFinDocument,
  // Later keywords: a note's tuplet count, a tuplet whose digit the page does not print, a note's
  // voice, a time signature the page does not print.
  eSxfTuplet, eSxfTupletImplicite, eSxfVoix, eSxfTempsCache,
  eSxfTokenCount
};

/// Keyword table of a token enumeration, for CTokenizer.
template <typename TToken>
struct STokenKeywords;

template <>
struct STokenKeywords<ESxfToken> {
  static constexpr int kCount = eSxfTokenCount;
  static const char* Word(int token) {
    static const char* const kWords[eSxfTokenCount] = {
        "DebutDocument", "Tonalite", "DivTemp", "DebutPortee", "Type", "Accolade", "DebutMesure",
        "DebutRepetition", "FinRepetition", "RepetePrecedente", "DebutNote", "DureeNote", "PosNote",
        "Interligne", "Accroche", "Staccato", "Trille", "MordantInf", "MordantSup", "QueueNormale",
        "QueueBasse", "DebutLiaison", "FinLiaison", "Becarre", "Diese", "Bemol", "DoubleDiese",
        "DoubleBemol", "DebutAppogiature", "FinAppogiature", "FinNote", "FinMesure", "FinPortee",
        "FinDocument", "Tuplet", "TupletImplicite", "Voix", "TempsCache"};
    return token >= 0 && token < eSxfTokenCount ? kWords[token] : "";
  }
};
