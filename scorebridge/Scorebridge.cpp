#include "scorebridge/Scorebridge.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <iterator>
#include <vector>

#include "notaform/MusicXmlDocument.h"
#include "notaform/Util.h"
#include "scorebridge/ReplaceFile.h"
#include "scorebridge/SxfToken.h"
#include "scorebridge/Tokenizer.h"
#include "scorebridge/XmlSigner.h"

namespace {

constexpr int kRestPitch = -9999;
constexpr long long kSixtyFourth = 2520;  // a 64th note in 1/161280 of a whole
constexpr long long kTripletEighth = 13440;
// Tuplet counts the formatting writes go up to 11; larger values are not tuplets.
constexpr long long kMaxTupletCount = 64;

/// The normal count a tuplet of `actual` notes stands for, as the formatting computes durations.
int TupletNormal(int actual) {
  static constexpr int kNormal[] = {0, 0, 3, 2, 6, 4, 4, 8, 12, 6, 8, 12};
  return actual >= 0 && actual < static_cast<int>(std::size(kNormal)) ? kNormal[actual] : 2;
}
// Builder pitches stay within octaves 0..9.
constexpr int kHighestPitch = 69;
// A measure takes at most this many notes per staff; more are read and dropped.
constexpr int kMaxNotesPerMeasure = 1024;
// A score takes at most this many staves; further staves are read and dropped, so that a small
// damaged file cannot grow into a huge document.
constexpr int kMaxStaves = 4096;

struct SMeter {
  int beats = 4;
  ENoteValue beatType = eNoteQuarter;
  EMeterSymbol symbol = eMeterSymbolNone;
};

/// The length of a measure of `meter`, in 1/161280 of a whole.
long long MeterLength(const SMeter& meter) {
  if (meter.beatType < eNoteWhole || meter.beatType > eNote64th) return 0;
  return static_cast<long long>(meter.beats) * (161280LL >> (meter.beatType - eNoteWhole));
}

/// One note of the Sxf file, and the handle of its MusicXML note once written.
struct SSxfNote {
  ENoteValue value = eNoteNone;
  int pitch = -1;
  bool rest = false;
  long long start = -1;
  int voice = 1;
  unsigned dots = 0;
  bool stemUp = false;
  bool beamed = false;
  bool tuplet = false;
  int tupletActual = 0;  // notes of the tuplet in the time of tupletNormal; 0 none
  int tupletNormal = 0;
  bool tupletShown = true;
  bool slurStart = false;
  bool slurEnd = false;
  int slurStartNumber = -1;  // a note can end one slur and start another
  int slurEndNumber = -1;
  EAccidental accidental = eAccidentalNone;
  std::vector<EArticulation> articulations;
  std::vector<EOrnament> ornaments;
  long long duration = -1;
  std::vector<int> gracePitches;
  ETonality graceKey = eTonalityCMajor;
  void* handle = nullptr;
  long long order = -1;  // position among the written notes of the staff
};

struct SSlur {
  void* start = nullptr;
  void* end = nullptr;
  long long startOrder = 0;
  long long endOrder = 0;
};

/// Builder pitch of an Sxf step, kept within the octaves a reader accepts.
int PitchOf(long long step) {
  const long long bounded = std::clamp<long long>(step, -1000, 1000);
  return std::clamp<int>(CScorebridge::GetDiatonicMidiPitch(static_cast<int>(bounded)), 0, kHighestPitch);
}

bool IsNumber(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

/// Reads one Sxf document into a MusicXML document.
class CSxfConversion {
 public:
  CSxfConversion(CTokenizer<ESxfToken>& tokens, CMusicXmlDocument& document) : tokens_(tokens), document_(document) {}

  /// Reads up to "FinDocument"; 1, or the code of a damaged file with "line:column: why" in `detail`.
  EError ParseDocument(std::string& detail);

 private:
  bool Next();
  void HandBack() { handedBack_ = true; }
  ESxfToken Token() const { return tokens_.Token(); }
  bool Value(std::string& text) const { return tokens_.Value(0, text) == eErrorSuccess; }
  bool IntValue(long long& value) const;

  void ParseStaff();
  void SkipStaff();
  void ParseMeasure();
  void ParseNote(SSxfNote& note);
  void ParseGraceNote(SSxfNote& note);
  void SetTupletValue(SSxfNote& note);
  void FinishMeasure();
  void FinishStaff();
  void AddChord();
  void CreateNote(SSxfNote& note, const SSxfNote* previous);
  void AddToTuplets(const SSxfNote& note, const SSxfNote* previous, bool& opened);
  void AddToBeams(const SSxfNote& note, const SSxfNote* previous, bool tupletOpened);
  void AddToSlurs(const SSxfNote& note);

  CTokenizer<ESxfToken>& tokens_;
  CMusicXmlDocument& document_;
  bool handedBack_ = false;

  ETonality documentKey_ = eTonalityCMajor;
  SMeter documentMeter_;
  bool meterHidden_ = false;  // the page prints no time signature: every one written is hidden
  std::map<unsigned, SMeter> meterChanges_;  // time changes of the first staff, by measure

  int staffCounter_ = 0;
  std::string staffId_;
  unsigned measureCounter_ = 0;
  EClef currentClef_ = eClefG;
  ETonality currentKey_ = eTonalityCMajor;
  void* measure_ = nullptr;
  void* chordLeader_ = nullptr;  // the first written note of the chord being written
  bool chordHasGraces_ = false;   // whether grace notes were written before that chord
  long long cursor_ = 0;
  long long writtenCount_ = 0;
  int notesInMeasure_ = 0;

  SSxfNote parsedBefore_;
  SSxfNote previousWritten_;
  bool hasPreviousWritten_ = false;
  std::vector<SSxfNote> chord_;
  std::vector<SSxfNote> secondVoice_;
  bool twoVoices_ = false;
  std::vector<std::vector<void*>> beamGroups_;
  SMeter staffMeter_;                 // the time of the measure being written, on this staff
  int firstVoiceEvents_ = 0;          // chords and rests of the first voice written in the measure
  void* measureRest_ = nullptr;       // a rest the measure opens with in its first voice
  long long measureRestDuration_ = 0;
  bool chordBeamed_ = false;   // a note of the chord being written is beamed to the next chord
  bool chordInGroup_ = false;  // the chord being written is in a beam group
  /// A tuplet group: its chords (the handles of their notes), its ratio, and how far it has come.
  struct STupletGroup {
    std::vector<std::vector<void*>> chords;
    int actual = 3;
    int normal = 2;
    bool shown = true;
    bool follows = false;         // opened because the group before, of the same ratio, was complete
    long long plainSum = 0;       // the chords' written durations without the tuplet
    long long smallestPlain = 0;  // the shortest of them
    bool Complete() const { return smallestPlain > 0 && plainSum >= actual * smallestPlain; }
    /// Whether its values add up to a whole number of `actual` times the shortest.
    bool Exact() const { return smallestPlain > 0 && plainSum % (actual * smallestPlain) == 0; }
  };
  /// Joins into one the groups that follow each other when one of them does not add up and all
  /// of them together do: a bracket over unequal values (a dotted half, rests, a half and
  /// quarters under one 3).
  void JoinTupletGroups();
  std::vector<STupletGroup> tupletGroups_;
  /// Whether every chord of the tuplet group lies in one beam group: its number is then printed
  /// over the beam without a bracket, as engravers print it; other tuplets take a bracket.
  bool OneBeam(const STupletGroup& group) const;
  std::map<int, SSlur> slurs_;
  std::vector<SSlur> finishedSlurs_;
};

bool CSxfConversion::Next() {
  if (handedBack_) {
    handedBack_ = false;
    return true;
  }
  return tokens_.Next();
}

bool CSxfConversion::IntValue(long long& value) const {
  std::string text;
  if (!Value(text)) return false;
  value = Util::Int_(text);
  return true;
}

EError CSxfConversion::ParseDocument(std::string& detail) {
  tokens_.Push(eSxfDebutDocument);
  staffCounter_ = 0;
  bool finished = false;
  while (Next()) {
    const ESxfToken token = Token();
    if (token == eSxfFinDocument) {
      finished = true;
      break;
    }
    std::string text;
    if (token == eSxfTonalite && Value(text)) {
      documentKey_ = currentKey_ = CScorebridge::GetTonality(text);
    } else if (token == eSxfDivTemp && Value(text)) {
      CScorebridge::GetMeter(text, documentMeter_.beats, documentMeter_.beatType, documentMeter_.symbol);
    } else if (token == eSxfTempsCache) {
      meterHidden_ = true;
    } else if (token == eSxfDebutPortee) {
      ParseStaff();
    }
  }
  tokens_.Pop();
  // A cut file would give a score with its end missing, and a score without staves a MusicXML
  // file without parts, which readers refuse: both are failures, not scores.
  const std::string place = std::to_string(tokens_.Line()) + ":" + std::to_string(tokens_.Column());
  if (!finished) {
    detail = place + ": " + CScorebridge::ErrorText(eErrorSxfTruncated) +
             (staffCounter_ == 0 ? std::string(" (no staff begun)")
                                 : " (last begun: staff " + std::to_string(staffCounter_) + ", measure " +
                                       std::to_string(measureCounter_) + ")");
    return eErrorSxfTruncated;
  }
  if (staffCounter_ == 0) {
    detail = place + ": " + CScorebridge::ErrorText(eErrorSxfNoStaff) + " (\"FinDocument\" before any \"DebutPortee\")";
    return eErrorSxfNoStaff;
  }
  return eErrorSuccess;
}

void CSxfConversion::ParseStaff() {
  tokens_.Push(eSxfDebutPortee);
  const int number = ++staffCounter_;
  if (number > kMaxStaves) {
    SkipStaff();
    tokens_.Pop();
    return;
  }
  staffId_ = Util::Str_(number);
  staffId_.insert(staffId_.begin(), 'P');
  void* scorePart = nullptr;
  document_.AddStaff(staffId_, "Spur " + Util::Str_(number), &scorePart);
  // Readers need an instrument for every part.
  document_.AddScoreInstrument(scorePart, staffId_ + "-I1", "Grand Piano");
  document_.AddMidiInstrument(scorePart, staffId_ + "-I1", 1, 1);
  currentKey_ = documentKey_;
  currentClef_ = eClefG;
  void* first = nullptr;
  document_.GetMeasureHandle(staffId_, 1, &first);
  document_.SetTonality(first, documentKey_);
  document_.SetMeter(first, documentMeter_.beats, documentMeter_.beatType, documentMeter_.symbol);
  if (meterHidden_) document_.HideMeter(first);
  staffMeter_ = documentMeter_;
  document_.SetTempo(first, 120);
  measureCounter_ = 0;
  twoVoices_ = false;
  writtenCount_ = 0;

  while (Next()) {
    const ESxfToken token = Token();
    if (token == eSxfFinPortee) break;
    if (token == eSxfDebutPortee || token == eSxfFinDocument) {
      HandBack();
      break;
    }
    std::string text;
    if (token == eSxfType && Value(text)) {
      currentClef_ = CScorebridge::GetClef(text);
      document_.SetClef(first, currentClef_);
    } else if (token == eSxfDebutMesure) {
      ParseMeasure();
    }
  }
  FinishStaff();
  tokens_.Pop();
}

void CSxfConversion::SkipStaff() {
  while (Next()) {
    const ESxfToken token = Token();
    if (token == eSxfFinPortee) return;
    if (token == eSxfDebutPortee || token == eSxfFinDocument) {
      HandBack();
      return;
    }
  }
}

// Slurs are numbered by the builder from the marks between their two notes, so the short ones
// are passed first: an enclosing slur then sees the numbers of the slurs inside it.
void CSxfConversion::FinishStaff() {
  std::vector<SSlur> complete = finishedSlurs_;
  for (const auto& entry : slurs_) complete.push_back(entry.second);
  complete.erase(std::remove_if(complete.begin(), complete.end(),
                                [](const SSlur& slur) { return slur.start == nullptr || slur.end == nullptr; }),
                 complete.end());
  std::stable_sort(complete.begin(), complete.end(), [](const SSlur& a, const SSlur& b) {
    return a.endOrder - a.startOrder < b.endOrder - b.startOrder;
  });
  for (const SSlur& slur : complete) document_.SetNoteSlur(slur.start, slur.end);
  slurs_.clear();
  finishedSlurs_.clear();
}

void CSxfConversion::ParseMeasure() {
  tokens_.Push(eSxfDebutMesure);
  ++measureCounter_;
  measure_ = nullptr;
  document_.GetMeasureHandle(staffId_, measureCounter_, &measure_);
  parsedBefore_ = SSxfNote();
  previousWritten_ = SSxfNote();
  hasPreviousWritten_ = false;
  chord_.clear();
  secondVoice_.clear();
  beamGroups_.clear();
  tupletGroups_.clear();
  cursor_ = 0;
  notesInMeasure_ = 0;
  firstVoiceEvents_ = 0;
  measureRest_ = nullptr;
  measureRestDuration_ = 0;
  // A time change is written with the first staff only; it holds for every staff.
  if (staffCounter_ > 1) {
    const auto change = meterChanges_.find(measureCounter_);
    if (change != meterChanges_.end()) {
      document_.SetMeter(measure_, change->second.beats, change->second.beatType, change->second.symbol);
      if (meterHidden_) document_.HideMeter(measure_);
      staffMeter_ = change->second;
    }
  }

  while (Next()) {
    const ESxfToken token = Token();
    if (token != eSxfDebutNote && !chord_.empty()) AddChord();
    if (token == eSxfFinMesure) break;
    if (token == eSxfDebutMesure || token == eSxfFinPortee || token == eSxfDebutPortee || token == eSxfFinDocument) {
      HandBack();
      break;
    }
    std::string text;
    switch (token) {
      case eSxfTonalite:
        if (Value(text)) {
          currentKey_ = CScorebridge::GetTonality(text);
          document_.SetTonality(measure_, currentKey_);
        }
        break;
      case eSxfDivTemp:
        if (Value(text)) {
          CScorebridge::GetMeter(text, staffMeter_.beats, staffMeter_.beatType, staffMeter_.symbol);
          document_.SetMeter(measure_, staffMeter_.beats, staffMeter_.beatType, staffMeter_.symbol);
          if (meterHidden_) document_.HideMeter(measure_);
          if (staffCounter_ == 1) meterChanges_[measureCounter_] = staffMeter_;
        }
        break;
      case eSxfType:
        if (Value(text)) {
          currentClef_ = CScorebridge::GetClef(text);
          document_.SetClef(measure_, currentClef_);
        }
        break;
      case eSxfDebutRepetition: {
        void* bar = nullptr;
        document_.SetBarline(measure_, eBarlineHeavyLight, eBarlineLeft, &bar);
        document_.SetBarlineRepetition(bar, true, -1);
        break;
      }
      case eSxfFinRepetition: {
        // The backward repeat closes the measure before this one; measure 1 has none before it.
        void* previous = nullptr;
        if (measureCounter_ > 1 && document_.GetMeasureHandle(staffId_, measureCounter_ - 1, &previous) == eErrorSuccess) {
          void* bar = nullptr;
          document_.SetBarline(previous, eBarlineLightHeavy, eBarlineRight, &bar);
          document_.SetBarlineRepetition(bar, false, -1);
        }
        break;
      }
      case eSxfDebutNote: {
        SSxfNote note;
        ParseNote(note);
        const long long startBefore = parsedBefore_.start;
        const int voiceBefore = parsedBefore_.voice;
        parsedBefore_ = note;
        if (++notesInMeasure_ > kMaxNotesPerMeasure) break;
        if ((note.start != startBefore || note.voice != voiceBefore) && !chord_.empty()) AddChord();
        chord_.push_back(note);
        break;
      }
      default:
        break;
    }
  }
  FinishMeasure();
  tokens_.Pop();
}

// Ends a measure: the open chord, then the second voice after a backup, then the beam and
// tuplet groups of both voices.
void CSxfConversion::FinishMeasure() {
  if (!chord_.empty()) AddChord();
  // A rest alone in its measure, as long as the measure's time or longer, is a whole-measure rest.
  if (measureRest_ != nullptr && firstVoiceEvents_ == 1 && secondVoice_.empty() &&
      measureRestDuration_ >= MeterLength(staffMeter_)) {
    document_.SetRestMeasure(measureRest_);
  }
  if (!secondVoice_.empty()) {
    if (cursor_ > 0) {
      document_.AppendBackup(measure_, eNote64th, static_cast<unsigned>(std::min<long long>(cursor_ / kSixtyFourth, UINT_MAX)),
                             nullptr);
      cursor_ = 0;
    }
    std::vector<SSxfNote> notes;
    notes.swap(secondVoice_);
    for (size_t i = 0; i < notes.size(); ++i) {
      notes[i].voice = 2;
      CreateNote(notes[i], i > 0 ? &notes[i - 1] : nullptr);
    }
  }
  for (const std::vector<void*>& group : beamGroups_) document_.SetNoteBeam(group);
  JoinTupletGroups();
  for (const STupletGroup& group : tupletGroups_) {
    std::vector<void*> notes;
    for (const auto& chord : group.chords) notes.insert(notes.end(), chord.begin(), chord.end());
    document_.SetNoteTuplet(notes, group.actual, group.normal, group.shown, OneBeam(group) ? 0 : 1);
  }
  beamGroups_.clear();
  tupletGroups_.clear();
  measure_ = nullptr;
}

void CSxfConversion::JoinTupletGroups() {
  std::vector<STupletGroup> joined;
  for (size_t first = 0; first < tupletGroups_.size();) {
    size_t end = first + 1;
    while (end < tupletGroups_.size() && tupletGroups_[end].follows) ++end;
    bool exact = true;
    STupletGroup all = tupletGroups_[first];
    for (size_t g = first; g < end; ++g) {
      exact = exact && tupletGroups_[g].Exact();
      if (g == first) continue;
      const STupletGroup& group = tupletGroups_[g];
      all.chords.insert(all.chords.end(), group.chords.begin(), group.chords.end());
      all.plainSum += group.plainSum;
      all.smallestPlain = std::min(all.smallestPlain, group.smallestPlain);
    }
    if (!exact && end - first > 1 && all.Exact()) {
      joined.push_back(std::move(all));
    } else {
      for (size_t g = first; g < end; ++g) joined.push_back(std::move(tupletGroups_[g]));
    }
    first = end;
  }
  tupletGroups_.swap(joined);
}

bool CSxfConversion::OneBeam(const STupletGroup& group) const {
  if (group.chords.empty()) return false;
  for (const std::vector<void*>& beam : beamGroups_) {
    const bool all = std::all_of(group.chords.begin(), group.chords.end(), [&](const std::vector<void*>& chord) {
      return !chord.empty() && std::find(beam.begin(), beam.end(), chord.front()) != beam.end();
    });
    if (all) return true;
  }
  return false;
}

void CSxfConversion::ParseNote(SSxfNote& note) {
  tokens_.Push(eSxfDebutNote);
  while (Next()) {
    const ESxfToken token = Token();
    if (token == eSxfFinNote) break;
    if (token == eSxfDebutNote || token == eSxfFinMesure || token == eSxfDebutMesure || token == eSxfFinPortee ||
        token == eSxfDebutPortee || token == eSxfFinDocument) {
      HandBack();
      break;
    }
    long long value = 0;
    switch (token) {
      case eSxfDureeNote:
        if (IntValue(value)) {
          note.duration = value;
          CScorebridge::GetNoteValue(value, note.value, note.dots);
          note.tuplet = CScorebridge::IsTupledDuration(value);
        }
        break;
      case eSxfPosNote:
        if (IntValue(value)) note.start = value;
        break;
      case eSxfInterligne:
        if (IntValue(value)) {
          note.rest = value == kRestPitch;
          note.pitch = note.rest ? -1 : PitchOf(value);
        }
        break;
      case eSxfAccroche: note.beamed = true; break;
      case eSxfStaccato: note.articulations.push_back(eArticulationStaccato); break;
      case eSxfTrille: note.ornaments.push_back(eOrnamentTrillMark); break;
      case eSxfMordantInf:
        if (!note.tuplet) note.ornaments.push_back(eOrnamentMordent);
        break;
      case eSxfMordantSup: note.ornaments.push_back(eOrnamentInvertedMordent); break;
      case eSxfQueueNormale: note.stemUp = true; break;
      case eSxfQueueBasse: note.stemUp = false; break;
      case eSxfDebutLiaison:
        if (IntValue(value)) {
          note.slurStart = true;
          note.slurStartNumber = static_cast<int>(value);
        }
        break;
      case eSxfFinLiaison:
        if (IntValue(value)) {
          note.slurEnd = true;
          note.slurEndNumber = static_cast<int>(value);
        }
        break;
      case eSxfDiese: note.accidental = eAccidentalSharp; break;
      case eSxfBecarre: note.accidental = eAccidentalNatural; break;
      case eSxfBemol: note.accidental = eAccidentalFlat; break;
      case eSxfDoubleDiese: note.accidental = eAccidentalDoubleSharp; break;
      case eSxfDoubleBemol: note.accidental = eAccidentalFlatFlat; break;
      case eSxfDebutAppogiature: ParseGraceNote(note); break;
      case eSxfTuplet:
        if (IntValue(value) && value > 1 && value <= kMaxTupletCount) note.tupletActual = static_cast<int>(value);
        break;
      case eSxfTupletImplicite: note.tupletShown = false; break;
      case eSxfVoix:
        if (IntValue(value)) note.voice = value == 2 ? 2 : 1;
        break;
      default: break;
    }
  }
  SetTupletValue(note);
  tokens_.Pop();
}

// The written value of a tuplet note is its duration without the tuplet: a sextuplet sixteenth
// lasts 6720 and is written as a sixteenth with 6 in the time of 4. A note without a count whose
// duration is a triplet eighth's (13440) is a triplet eighth.
void CSxfConversion::SetTupletValue(SSxfNote& note) {
  if (note.tupletActual == 0 && note.tuplet) note.tupletActual = 3;
  if (note.tupletActual < 2 || note.duration <= 0) {
    note.tupletActual = 0;
    note.tuplet = false;
    return;
  }
  note.tupletNormal = TupletNormal(note.tupletActual);
  const long long plain = (note.duration * note.tupletActual + note.tupletNormal / 2) / note.tupletNormal;
  // The duration was truncated when the tuplet was applied: the plain value is the nearest
  // duration of the table.
  for (long long candidate : {plain, plain + 1, plain - 1, plain + 2, plain - 2}) {
    if (CScorebridge::GetNoteValue(candidate, note.value, note.dots)) {
      note.tuplet = true;
      return;
    }
  }
  CScorebridge::GetNoteValue(note.duration, note.value, note.dots);
  note.tupletActual = 0;
  note.tuplet = false;
}

// Grace notes are kept with their note and written right after it, in front of it.
void CSxfConversion::ParseGraceNote(SSxfNote& note) {
  tokens_.Push(eSxfDebutAppogiature);
  note.graceKey = currentKey_;
  while (Next()) {
    const ESxfToken token = Token();
    if (token == eSxfFinAppogiature) break;
    if (token == eSxfFinNote || token == eSxfDebutNote || token == eSxfFinMesure || token == eSxfDebutMesure ||
        token == eSxfFinPortee || token == eSxfDebutPortee || token == eSxfFinDocument) {
      HandBack();
      break;
    }
    long long value = 0;
    if (token == eSxfInterligne && IntValue(value) && value != kRestPitch && note.gracePitches.size() < 10) {
      note.gracePitches.push_back(PitchOf(value));
    }
  }
  tokens_.Pop();
}

void CSxfConversion::AddChord() {
  if (!twoVoices_) {
    for (const SSxfNote& note : chord_) {
      if (note.stemUp != chord_.front().stemUp) twoVoices_ = true;
    }
  }
  for (SSxfNote& note : chord_) {
    // A chord of a tuplet stays whole: a part of it in the other voice would leave both tuplet
    // groups incomplete.
    if (note.voice == 2 || (twoVoices_ && !note.stemUp && !note.rest && !note.tuplet)) {
      secondVoice_.push_back(note);
      continue;
    }
    CreateNote(note, hasPreviousWritten_ ? &previousWritten_ : nullptr);
    previousWritten_ = note;
    hasPreviousWritten_ = true;
  }
  chord_.clear();
}

void CSxfConversion::CreateNote(SSxfNote& note, const SSxfNote* previous) {
  if (note.start > cursor_) {
    const long long count = (note.start - cursor_) / kSixtyFourth;
    if (count > 0) {
      document_.AppendForward(measure_, eNote64th, static_cast<unsigned>(std::min<long long>(count, UINT_MAX)), note.voice,
                              nullptr);
    }
  }
  void* last = nullptr;
  if (note.rest) {
    document_.AppendRest(measure_, note.value, &last);
  } else {
    document_.AppendNote(measure_, static_cast<unsigned>(std::max(note.pitch, 0)), note.value, currentKey_, &last);
  }
  note.handle = last;
  note.order = ++writtenCount_;
  const bool inChord = previous != nullptr && previous->start == note.start;
  if (note.voice != 2 && !inChord) {
    ++firstVoiceEvents_;
    if (note.rest && note.start <= 0 && firstVoiceEvents_ == 1) {
      measureRest_ = last;
      measureRestDuration_ = note.duration;
    }
  }
  if (!inChord) {
    chordLeader_ = last;
    chordHasGraces_ = false;
  }
  if (last != nullptr) {
    // Grace notes go before the whole chord (between its notes they would break it), and a
    // chord takes the grace notes of one of its notes only.
    if (!chordHasGraces_) {
      for (int pitch : note.gracePitches) {
        void* grace = nullptr;
        document_.AppendGraceNote(inChord ? chordLeader_ : last, static_cast<unsigned>(pitch), note.graceKey, &grace);
        document_.SetNoteVoice(grace, note.voice);
      }
      chordHasGraces_ = !note.gracePitches.empty();
    }
    if (note.dots > 0) document_.SetNoteDot(last, note.dots);
    if (inChord) document_.SetNoteChord(last);
    if (!note.rest) {
      document_.SetNoteVoice(last, note.voice);
      document_.SetNoteStem(last, note.stemUp);
    }
    if (note.accidental != eAccidentalNone) document_.SetNoteAccidental(last, note.accidental);
    for (EArticulation articulation : note.articulations) document_.AddNoteArticulation(last, articulation);
    for (EOrnament ornament : note.ornaments) document_.AddNoteOrnament(last, ornament);
    AddToSlurs(note);
    bool tupletOpened = false;
    AddToTuplets(note, previous, tupletOpened);
    AddToBeams(note, previous, tupletOpened);
  }
  if (note.start >= 0) cursor_ = note.start + std::max<long long>(note.duration, 0);
}

void CSxfConversion::AddToSlurs(const SSxfNote& note) {
  if (note.slurEnd) {
    const auto entry = slurs_.find(note.slurEndNumber);
    if (entry != slurs_.end()) {
      entry->second.end = note.handle;
      entry->second.endOrder = note.order;
    }
  }
  if (note.slurStart) {
    // A finished slur under the same number is kept before its number is used again.
    const auto entry = slurs_.find(note.slurStartNumber);
    if (entry != slurs_.end() && entry->second.end != nullptr) finishedSlurs_.push_back(entry->second);
    slurs_[note.slurStartNumber] = SSlur{note.handle, nullptr, note.order, 0};
  }
}

// A tuplet group takes the following chords of the same ratio until it is complete: its chords'
// values without the tuplet add up to `actual` times the shortest of them (three triplet eighths, a
// triplet quarter and eighth, six sextuplet sixteenths). The further notes of a chord ride with its
// first note.
void CSxfConversion::AddToTuplets(const SSxfNote& note, const SSxfNote* previous, bool& opened) {
  if (!note.tuplet) return;
  if (previous != nullptr && previous->start == note.start && previous->tuplet && !tupletGroups_.empty()) {
    tupletGroups_.back().chords.back().push_back(note.handle);
    return;
  }
  const bool sameRatio = !tupletGroups_.empty() && tupletGroups_.back().actual == note.tupletActual &&
                         tupletGroups_.back().normal == note.tupletNormal;
  if (tupletGroups_.empty() || tupletGroups_.back().Complete() || !sameRatio || previous == nullptr ||
      !previous->tuplet) {
    const bool follows = !tupletGroups_.empty() && sameRatio && previous != nullptr && previous->tuplet &&
                         tupletGroups_.back().shown == note.tupletShown;
    tupletGroups_.emplace_back();
    tupletGroups_.back().follows = follows;
    tupletGroups_.back().actual = note.tupletActual;
    tupletGroups_.back().normal = note.tupletNormal;
    tupletGroups_.back().shown = note.tupletShown;
    opened = true;
  }
  STupletGroup& group = tupletGroups_.back();
  group.chords.push_back({note.handle});
  const long long plain = (note.duration * note.tupletActual + note.tupletNormal / 2) / note.tupletNormal;
  group.plainSum += plain;
  if (group.smallestPlain == 0 || plain < group.smallestPlain) group.smallestPlain = plain;
}

// A beam group starts with the first chord beamed to the next one, also when that chord opens the
// measure or the voice, and takes the following chords while the chord before is beamed to them. A
// chord is beamed to the next when any of its notes is (the beam is drawn from one of its heads);
// the group holds the first note of each chord.
void CSxfConversion::AddToBeams(const SSxfNote& note, const SSxfNote* previous, bool tupletOpened) {
  const bool inChord = previous != nullptr && previous->start == note.start;
  if (!inChord) {
    const bool beamedBefore = previous != nullptr && chordBeamed_;
    chordBeamed_ = note.beamed;
    chordInGroup_ = false;
    if (!(beamedBefore || note.beamed)) return;
    if (beamGroups_.empty() || !beamedBefore || previous->stemUp != note.stemUp || tupletOpened) beamGroups_.emplace_back();
    beamGroups_.back().push_back(note.handle);
    chordInGroup_ = true;
    return;
  }
  // A later note of the chord beamed to the next chord: the chord opens a group if it is in none.
  if (note.beamed && !chordBeamed_) {
    chordBeamed_ = true;
    if (!chordInGroup_) {
      beamGroups_.push_back({chordLeader_});
      chordInGroup_ = true;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

EError CScorebridge::Convert(const std::string& sxfPath, const std::string& xmlPath) {
  reason_.clear();
  std::error_code error;
  errno = 0;
  std::ifstream in;
  if (std::filesystem::is_regular_file(sxfPath, error)) in.open(sxfPath, std::ios::binary);
  if (!in.is_open()) {
    const int cause = errno;
    const EError result = Util::FileExists(sxfPath) ? eErrorSxfUnreadable : eErrorSxfMissing;
    reason_ = sxfPath + ": " + ErrorText(result);
    if (result == eErrorSxfUnreadable) {
      reason_ += std::filesystem::is_directory(sxfPath, error) ? std::string(" (a folder)")
                 : cause != 0                                   ? std::string(" (") + std::strerror(cause) + ")"
                                                                : std::string(" (not a regular file)");
    }
    return result;
  }
  std::string xml;
  const EError result = ConvertStream(in, sxfPath, xml);
  if (result != eErrorSuccess) return result;
  std::string why;
  if (!ReplaceFile(xmlPath, xml, why)) {
    reason_ = std::string(ErrorText(eErrorXmlUncreatable)) + ": " + why;
    return eErrorXmlUncreatable;
  }
  return eErrorSuccess;
}

EError CScorebridge::ConvertInMemory(const std::string& sxf, std::string& xml) {
  reason_.clear();
  std::istringstream in(sxf);
  return ConvertStream(in, "(Sxf text)", xml);
}

EError CScorebridge::ConvertStream(std::istream& in, const std::string& name, std::string& xml) {
  xml.clear();
  CTokenizer<ESxfToken> tokens;
  tokens.Attach(in);
  tokens.SetValueCount(1);
  if (!tokens.Next() || tokens.Token() != eSxfDebutDocument) {
    const bool none = tokens.Token() == eSxfNone;
    reason_ = name + ":" + std::to_string(tokens.Line()) + ":" + std::to_string(tokens.Column()) + ": " +
              ErrorText(eErrorSxfNotScore) +
              (none ? std::string(": no keyword at all")
                    : std::string(": it begins with \"") + STokenKeywords<ESxfToken>::Word(tokens.Token()) + "\"");
    return eErrorSxfNotScore;
  }

  CMusicXmlDocument document;
  document.InitDocumentResolution(eNote64th);
  document.SetEncodingSoftware(kProductName);
  std::string detail;
  const EError parsed = CSxfConversion(tokens, document).ParseDocument(detail);
  if (parsed != eErrorSuccess) {
    reason_ = name + ":" + detail;
    return parsed;
  }

  std::ostringstream out;
  if (!document.Serialize(out)) {
    reason_ = std::string(ErrorText(eErrorXmlUncreatable)) + ": the document cannot be written out";
    return eErrorXmlUncreatable;
  }
  xml = CXmlSigner::SignBytes(out.str(), kProductName);
  return eErrorSuccess;
}

const char* CScorebridge::ErrorText(int code) {
  // One line per code; codes are never renumbered (see EError).
  struct SText {
    int code;
    const char* text;
  };
  static const SText kTexts[] = {
      {eErrorSuccess, "converted"},
      {eErrorSxfUnreadable, "the Sxf file exists but cannot be opened"},
      {eErrorXmlUncreatable, "the MusicXML file cannot be created or written"},
      {eErrorSxfMissing, "the Sxf file does not exist"},
      {eErrorSxfNotScore, "the file is not a score exchange file"},
      {eErrorSxfNoStaff, "the score has no staff"},
      {eErrorSxfTruncated, "the file ends before \"FinDocument\""},
      {eErrorSignature, "the MusicXML file cannot be signed"},
  };
  for (const SText& entry : kTexts) {
    if (entry.code == code) return entry.text;
  }
  return "unknown failure";
}

bool CScorebridge::GetNoteValue(long long duration, ENoteValue& value, unsigned& dots) {
  struct SEntry {
    long long duration;
    ENoteValue value;
    unsigned dots;
  };
  static const SEntry kTable[] = {
      {2520, eNote64th, 0},     {3780, eNote64th, 1},     {4410, eNote64th, 2},    {5040, eNote32nd, 0},
      {7560, eNote32nd, 1},     {8820, eNote32nd, 2},     {10080, eNote16th, 0},   {15120, eNote16th, 1},
      {17640, eNote16th, 2},    {13440, eNoteEighth, 0},  {20160, eNoteEighth, 0}, {30240, eNoteEighth, 1},
      {35280, eNoteEighth, 2},  {40320, eNoteQuarter, 0}, {60480, eNoteQuarter, 1}, {70560, eNoteQuarter, 2},
      {80640, eNoteHalf, 0},    {120960, eNoteHalf, 1},   {141120, eNoteHalf, 2},  {161280, eNoteWhole, 0},
      {241920, eNoteWhole, 1},  {282240, eNoteWhole, 2}};
  for (const SEntry& entry : kTable) {
    if (entry.duration == duration) {
      value = entry.value;
      dots = entry.dots;
      return true;
    }
  }
  value = eNoteQuarter;
  dots = 0;
  return false;
}

bool CScorebridge::IsTupledDuration(long long duration) { return duration == kTripletEighth; }

int CScorebridge::GetDiatonicMidiPitch(int step) { return step - 7; }

ETonality CScorebridge::GetTonality(const std::string& text) {
  const int key = IsNumber(text) ? Util::Int_(text) : -1;
  return key >= 0 && key <= eTonalityLast ? static_cast<ETonality>(key) : eTonalityCMajor;
}

// The code is 1000 x symbol flag + 100 x numerator + denominator. Only 4/4 (common) and 2/2
// (cut) are shown as symbols, so 1404 and 1202 carry the flag; any other code of four digits is a
// numerator of 10 or more (1208 is 12/8).
void CScorebridge::GetMeter(const std::string& text, int& beats, ENoteValue& beatType, EMeterSymbol& symbol) {
  beats = 4;
  beatType = eNoteQuarter;
  symbol = eMeterSymbolNone;
  if (!IsNumber(text)) return;
  int code = Util::Int_(text);
  if (code <= 0 || code > 9999) return;
  if (code == 1404 || code == 1202) {
    code -= 1000;
    symbol = code == 404 ? eMeterSymbolCommon : eMeterSymbolCut;
  }
  const int numerator = code / 100;
  const int denominator = code % 100;
  if (numerator >= 1) beats = numerator;
  switch (denominator) {
    case 1: beatType = eNoteWhole; break;
    case 2: beatType = eNoteHalf; break;
    case 8: beatType = eNoteEighth; break;
    case 16: beatType = eNote16th; break;
    default: beatType = eNoteQuarter; break;
  }
}

EClef CScorebridge::GetClef(const std::string& word) {
  static const char* const kWords[] = {"Sol", "SolOctava", "SolOctavaBassa", "Fa", "FaOctava", "FaOctavaBassa", "Ut"};
  for (int i = 0; i < 7; ++i) {
    if (word == kWords[i]) return static_cast<EClef>(i);
  }
  return eClefG;
}

int Scorebridge(const char* sxfPath, const char* xmlPath) { return ScorebridgeWithReason(sxfPath, xmlPath, nullptr, 0); }

int ScorebridgeWithReason(const char* sxfPath, const char* xmlPath, char* reason, size_t reasonSize) {
  int result = eErrorSuccess;
  std::string why;
  if (sxfPath == nullptr) {
    result = eErrorSxfMissing;
    why = CScorebridge::ErrorText(result);
  } else if (xmlPath == nullptr) {
    result = eErrorXmlUncreatable;
    why = CScorebridge::ErrorText(result);
  } else {
    CScorebridge bridge;
    result = bridge.Convert(sxfPath, xmlPath);
    why = bridge.Reason();
  }
  if (reason != nullptr && reasonSize > 0) {
    const size_t length = std::min(why.size(), reasonSize - 1);
    why.copy(reason, length);
    reason[length] = '\0';
  }
  return result;
}

const char* ScorebridgeErrorText(int code) { return CScorebridge::ErrorText(code); }
