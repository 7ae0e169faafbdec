/*
 * Builds a MusicXML partwise score in memory as a tree of nodes and writes it out as indented XML
 * text. Callers hold opaque void* handles to score parts, measures, notes and barlines. Node
 * accepts a handle only while it is registered in nodes_ and is of the expected kind, and Forget
 * unregisters removed subtrees so their handles are refused afterwards. Most setters reach their
 * element through GetChild, so a second call rewrites it, while AddChild keeps children ordered by
 * kind and AppendToMeasure keeps notes in call order. Durations are counted in divisions_, which
 * come from the resolution; AddStaff must register a part id before GetMeasureHandle can find it,
 * and Serialize stamps the encoding date before writing.
 */
#include "notaform/MusicXmlDocument.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "notaform/MusicXmlNode.h"
#include "notaform/Util.h"
#include "notaform/core/Environment/CoreEnvironment.h"

namespace {

// Indexed by ENoteValue: NoteValueFromName casts the index back and FillNoteData indexes by value,
// so this order is the enum's. Quarter sits at index 4, the base that CalculateDuration counts
// from.
const char* const kNoteValueNames[] = {"long",  "breve", "whole", "half",  "quarter", "eighth",
                                       "16th",  "32nd",  "64th",  "128th", "256th"};
// Must equal the table's length; ValidNoteValue and NoteValueFromName use it as their bound.
constexpr int kNoteValueCount = 11;

struct SAccidentalInfo {
  const char* name;
  float alter;
};
// Indexed by EAccidental in SetNoteAccidental. The alter is in semitones, so two spellings
// (double-sharp and sharp-sharp) give the same +2, and the quarter tones give ±0.5.
const SAccidentalInfo kAccidentals[] = {
    {"sharp", 1},         {"natural", 0},        {"flat", -1},
    {"double-sharp", 2},  {"sharp-sharp", 2},    {"flat-flat", -2},
    {"natural-sharp", 1}, {"natural-flat", -1},  {"quarter-flat", -0.5f},
    {"quarter-sharp", 0.5f}, {"three-quarters-flat", -1.5f}, {"three-quarters-sharp", 1.5f}};
constexpr int kAccidentalCount = 12;

struct SClefInfo {
  const char* sign;
  int line;
  int octaveChange;
};
// Indexed by EClef in SetClef. A line of 0 (the percussion entry) writes no line element, and an
// octave change of 0 writes none.
const SClefInfo kClefs[] = {{"G", 2, 0},  {"G", 2, 1},  {"G", 2, -1}, {"F", 4, 0},
                            {"F", 4, 1},  {"F", 4, -1}, {"C", 3, 0},  {"percussion", 0, 0},
                            {"TAB", 5, 0}, {"C", 4, 0}, {"C", 5, 0},  {"C", 1, 0},
                            {"C", 2, 0},  {"G", 1, 0},  {"F", 5, 0}};
// SetClef refuses any clef at or above this count, so it must match the table's length.
constexpr int kClefCount = 15;

// Text of the time element's symbol attribute, indexed by EMeterSymbol in SetMeter.
const char* const kMeterSymbols[] = {"common", "cut", "single-number", "normal"};
// Indexed by EBarline in SetBarline, which checks that the style lies between regular and
// heavy-heavy.
const char* const kBarStyles[] = {"regular",     "dotted",      "dashed",      "heavy",
                                  "light-light", "light-heavy", "heavy-light", "heavy-heavy"};
// Indexed by EBarlineLocation. The same text is both written and used to find an existing barline
// at that location.
const char* const kBarLocations[] = {"left", "middle", "right"};
// Pitch steps starting from C: FillNoteData takes pitch % 7 as the index, so 0 is C and 6 is B.
const char* const kSteps = "CDEFGAB";
// Steps that take a sharp, in the order sharps enter a key. Read through kSteps they give F C G D
// A E B, and a key of n sharps alters the first n.
const int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
// Steps that take a flat, in order. Read through kSteps they give B E A D G C F, and a key of n
// flats alters the first n.
const int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};

// Upper bound that SetNoteDot accepts. GetAbsolutDuration also stops adding once a halved share
// reaches 0.
constexpr unsigned kMaxDots = 8;
// A slur's number is chosen among the slurs met between its two notes; further apart than this,
// the numbers on its own two notes decide.
constexpr int kSlurSearchLimit = 512;
// XML comments that SerializeNode writes as visual separators: one before each measure after the
// first, and one after the part list and after each part.
constexpr const char* kMeasureSeparator = "<!--=======================================================-->";
constexpr const char* kPartSeparator = "<!--=========================================================-->";

// Linear search of the value names; any text not in the table gives eNoteNone.
ENoteValue NoteValueFromName(const std::string& name) {
  for (int i = 0; i < kNoteValueCount; ++i) {
    if (name == kNoteValueNames[i]) return static_cast<ENoteValue>(i);
  }
  return eNoteNone;
}

// Guards every use of a value as an index into kNoteValueNames.
bool ValidNoteValue(ENoteValue value) { return value >= 0 && value < kNoteValueCount; }

/// Fifths of a tonality: 0, +1..+7, -1..-7 for the major keys, the same again for the minor keys.
int Fifths(ETonality tonality) {
  // Tonalities from 15 up are the minor keys and map back onto 0..14. For example, 10 gives -3
  // fifths, and 17 maps to key 2 and so +2.
  const int key = tonality >= 15 ? tonality - 15 : tonality;
  if (key >= 1 && key <= 7) return key;
  if (key >= 8 && key <= 14) return 7 - key;
  return 0;
}

/// Alter value of the accidental written in a note, or false when it has none.
bool AccidentalAlter(const CMusicXmlNode* note, float& alter) {
  // Only a written accidental counts. Its text must match a kAccidentals name; an unknown text is
  // treated as no accidental.
  const CMusicXmlNode* accidental = note->FindChild(eNodeAccidental);
  if (accidental == nullptr) return false;
  for (const SAccidentalInfo& info : kAccidentals) {
    if (accidental->Text() == info.name) {
      alter = info.alter;
      return true;
    }
  }
  return false;
}

// Compares the step and octave texts only and ignores alter, so an accidental written on an F4 is
// seen by every later F4 in the measure. A rest has no pitch and never matches.
bool SamePitch(const CMusicXmlNode* a, const CMusicXmlNode* b) {
  const CMusicXmlNode* pa = a->FindChild(eNodePitch);
  const CMusicXmlNode* pb = b->FindChild(eNodePitch);
  if (pa == nullptr || pb == nullptr) return false;
  const CMusicXmlNode* sa = pa->FindChild(eNodeStep);
  const CMusicXmlNode* sb = pb->FindChild(eNodeStep);
  const CMusicXmlNode* oa = pa->FindChild(eNodeOctave);
  const CMusicXmlNode* ob = pb->FindChild(eNodeOctave);
  return sa && sb && oa && ob && sa->Text() == sb->Text() && oa->Text() == ob->Text();
}

/// Replaces XML special characters by entities and drops control bytes XML cannot carry.
std::string Escape(const std::string& text) {
  // Bytes are handled one at a time; UTF-8 sequences pass through unchanged because all their
  // bytes are 0x80 or above.
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default:
        // The unsigned cast is what keeps those high bytes: as a signed char they would compare
        // below 0x20 and be dropped.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        escaped += c;
    }
  }
  return escaped;
}

// Last second of 9999-12-31 UTC: later dates do not fit the four digits of a year.
constexpr long long kLastEncodableSecond = 253402300799LL;

/// The time given by SOURCE_DATE_EPOCH (decimal seconds since 1970-01-01 UTC, the reproducible
/// builds convention), so that a rebuilt file has the same bytes; false when it is unset or is
/// not such a number.
bool SourceDateEpoch(std::time_t& time) {
  // Accepts only a plain run of decimal digits. An empty value, a sign, spaces or any other
  // character make it return false.
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return false;
  long long seconds = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    seconds = seconds * 10 + (*c - '0');
    // Checked after every digit, so the value never passes kLastEncodableSecond before the next
    // multiplication by 10 and cannot overflow. For example, 253402300800 is refused.
    if (seconds > kLastEncodableSecond) return false;
  }
  time = static_cast<std::time_t>(seconds);
  return true;
}

/// The UTC date of SOURCE_DATE_EPOCH when it is valid, else today's, in the MusicXML form
/// yyyy-mm-dd.
std::string EncodingDate() {
  std::time_t now = 0;
  // Falls back to the clock when the variable is unset or refused.
  if (!SourceDateEpoch(now)) now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r gives UTC, so the date does not depend on the local time zone. tm_year counts from
  // 1900 and tm_mon from 0, hence the corrections in the format.
  gmtime_r(&now, &utc);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + utc.tm_year, utc.tm_mon + 1, utc.tm_mday);
  return text;
}

/// The note after `note` in document order among the notes of its part (crossing measures), or null.
const CMusicXmlNode* NextNoteInPart(const CMusicXmlNode* note) {
  // Walks forward from the note's own index, then through the following measures of the same part
  // from their first child. Rests, grace notes and chord members all count, since each is an
  // eNodeNote.
  const CMusicXmlNode* measure = note->Parent();
  if (measure == nullptr) return nullptr;
  long index = measure->IndexOf(note);
  while (measure != nullptr) {
    for (size_t i = static_cast<size_t>(index + 1); i < measure->ChildCount(); ++i) {
      if (measure->Child(i)->Kind() == eNodeNote) return measure->Child(i);
    }
    const CMusicXmlNode* part = measure->Parent();
    if (part == nullptr) return nullptr;
    // A negative index from IndexOf becomes 0 here and ends the walk, just as reaching the last
    // measure does.
    const long next = part->IndexOf(measure) + 1;
    if (next <= 0 || static_cast<size_t>(next) >= part->ChildCount()) return nullptr;
    measure = part->Child(static_cast<size_t>(next));
    // Makes the next measure's scan start at its child 0.
    index = -1;
  }
  return nullptr;
}

// Searches the whole subtree, so slur marks under notations are found at any depth. Numbers are
// parsed with Util::Int_, and duplicates are kept.
void CollectSlurNumbers(const CMusicXmlNode* node, std::vector<int>& numbers) {
  for (size_t i = 0; i < node->ChildCount(); ++i) {
    const CMusicXmlNode* child = node->Child(i);
    if (child->Kind() == eNodeSlur) {
      const std::string* number = child->Attribute(eAttrNumber);
      if (number != nullptr) numbers.push_back(Util::Int_(*number));
    }
    CollectSlurNumbers(child, numbers);
  }
}

}  // namespace

// The root is registered like any other node. The default resolution is the 16th, which makes
// divisions_ 3 << 2 = 12 per quarter.
CMusicXmlDocument::CMusicXmlDocument() {
  root_ = std::make_unique<CMusicXmlNode>(eNodeDocument, eAnchorOrdered);
  nodes_.insert(root_.get());
  CreateBasicDocumentStructure();
  InitDocumentResolution(eNote16th);
}

// root_ owns the whole tree, so destroying it frees every node; nodes_ holds plain pointers into
// that tree.
CMusicXmlDocument::~CMusicXmlDocument() = default;

// ---------------------------------------------------------------------------------------------
// Tree helpers

CMusicXmlNode* CMusicXmlDocument::Node(void* handle, EMusicXmlNode kind, EError& result) const {
  // Validates a caller's handle. A null handle gives eErrorMissing; a pointer that is not in
  // nodes_, or is of another kind, is logged and gives eErrorWrongHandle. The set is checked
  // first, so an unknown pointer is never dereferenced.
  if (handle == nullptr) {
    result = eErrorMissing;
    return nullptr;
  }
  auto* node = static_cast<CMusicXmlNode*>(handle);
  if (nodes_.count(node) == 0 || node->Kind() != kind) {
    CoreEnvironment::Log("handle %p is not a %s", handle, MusicXmlNodeName(kind));
    result = eErrorWrongHandle;
    return nullptr;
  }
  result = eErrorSuccess;
  return node;
}

CMusicXmlNode* CMusicXmlDocument::AddChild(EMusicXmlNode kind, CMusicXmlNode* parent,
                                           EMusicXmlNodeAnchor anchor) {
  // Placement rules: eAnchorFirst goes to the front. An ordered child goes before the first child
  // of a greater kind or anchored last, so children stay in the enum order of their kinds. Other
  // anchors, or a parent for which MayHoldChildAfter is false, append at the end.
  size_t position = parent->ChildCount();
  if (anchor == eAnchorFirst) {
    position = 0;
  } else if (anchor == eAnchorOrdered && parent->MayHoldChildAfter(kind)) {
    for (size_t i = 0; i < parent->ChildCount(); ++i) {
      const CMusicXmlNode* child = parent->Child(i);
      if (child->Kind() > kind || child->Anchor() == eAnchorLast) {
        position = i;
        break;
      }
    }
  }
  // Registering the node in nodes_ is what makes the returned pointer usable as a handle.
  CMusicXmlNode* node = parent->InsertChild(position, std::make_unique<CMusicXmlNode>(kind, anchor));
  nodes_.insert(node);
  return node;
}

// Returns the first child of that kind or creates it, which is why most setters overwrite an
// element rather than duplicate it.
CMusicXmlNode* CMusicXmlDocument::GetChild(EMusicXmlNode kind, CMusicXmlNode* parent) {
  CMusicXmlNode* child = parent->FindChild(kind);
  return child != nullptr ? child : AddChild(kind, parent);
}

// Notes, rests, backups and forwards keep the caller's order: they go at the end of the measure,
// before the children anchored last (a right barline stays last).
CMusicXmlNode* CMusicXmlDocument::AppendToMeasure(EMusicXmlNode kind, CMusicXmlNode* measure) {
  size_t position = measure->ChildCount();
  while (position > 0 && measure->Child(position - 1)->Anchor() == eAnchorLast) --position;
  // Also registered, so a note or rest can be passed back as a handle.
  CMusicXmlNode* node = measure->InsertChild(position, std::make_unique<CMusicXmlNode>(kind, eAnchorOrdered));
  nodes_.insert(node);
  return node;
}

// Removes a node and its whole subtree from the registry and from the accidental counts. It must
// run before the node is destroyed, so stale handles are refused and no counter keeps a dangling
// key.
void CMusicXmlDocument::Forget(const CMusicXmlNode* node) {
  nodes_.erase(node);
  accidentalCount_.erase(node);
  for (size_t i = 0; i < node->ChildCount(); ++i) Forget(node->Child(i));
}

void CMusicXmlDocument::RemoveChildren(CMusicXmlNode* parent, EMusicXmlNode kind) {
  // Walks from the end, so removing child i leaves unchanged the indexes of the children still to
  // be visited.
  for (size_t i = parent->ChildCount(); i-- > 0;) {
    if (parent->Child(i)->Kind() != kind) continue;
    Forget(parent->Child(i));
    parent->RemoveChild(i);
  }
}

// Empties the tree but keeps the root. The registry is rebuilt with the root alone and the part
// map is cleared, so earlier handles and part ids are refused afterwards.
void CMusicXmlDocument::DeleteContent() {
  root_->RemoveAllChildren();
  nodes_.clear();
  nodes_.insert(root_.get());
  accidentalCount_.clear();
  parts_.clear();
}

// Sets up score-partwise with identification, encoding and encoder, plus an empty part list. Both
// the constructor and CreateEmptyDocument need this once the tree is empty.
void CMusicXmlDocument::CreateBasicDocumentStructure() {
  CMusicXmlNode* score = AddChild(eNodeScorePartwise, root_.get());
  score->SetAttribute(eAttrVersion, "1.1");
  CMusicXmlNode* encoding = GetChild(eNodeEncoding, GetChild(eNodeIdentification, score));
  GetChild(eNodeEncoder, encoding)->SetText("Notaform MusicXML library, the Orvella Scan developers");
  GetChild(eNodePartList, score);
}

// Returns measure `number` of the part, appending the missing measures before it; measure 0
// does not exist and is refused.
CMusicXmlNode* CMusicXmlDocument::ValidateMeasure(unsigned number, CMusicXmlNode* part) {
  // Fast path: measure number-1 is returned when its number attribute reads the same number.
  if (number == 0) return nullptr;
  if (part->ChildCount() >= number) {
    CMusicXmlNode* measure = part->Child(number - 1);
    const std::string* attribute = measure->Attribute(eAttrNumber);
    if (attribute != nullptr && *attribute == Util::Str_(number)) return measure;
  }
  // Otherwise numbered measures are appended until the part has `number` children. For example, a
  // part with 2 measures asked for number 5 gains measures 3, 4 and 5.
  while (part->ChildCount() < number) {
    const unsigned next = static_cast<unsigned>(part->ChildCount()) + 1;
    CMusicXmlNode* measure = part->InsertChild(part->ChildCount(), std::make_unique<CMusicXmlNode>(eNodeMeasure, eAnchorOrdered));
    nodes_.insert(measure);
    measure->SetAttribute(eAttrNumber, Util::Str_(next));
  }
  // The child at that place may be of another kind when the part held other children, and null is
  // returned then.
  CMusicXmlNode* measure = part->Child(number - 1);
  return measure->Kind() == eNodeMeasure ? measure : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Document and parts

void CMusicXmlDocument::InitDocumentResolution(ENoteValue resolution) {
  // Clamped to quarter..256th, so the divisions per quarter run from 3 << 0 = 3 up to 3 << 6 =
  // 192. The factor 3 keeps a triplet's 2/3 of a duration a whole number.
  resolution_ = std::clamp(resolution, eNoteQuarter, eNote256th);
  divisions_ = 3u << (resolution_ - eNoteQuarter);
}

// Resets the tree into a one-part piano score of 27 measures, each holding a whole rest.
EError CMusicXmlDocument::CreateEmptyDocument() {
  DeleteContent();
  CreateBasicDocumentStructure();
  // Must run before AddStaff, which writes divisions_ (here 3 << 1 = 6) into measure 1. A whole
  // rest then lasts 24.
  InitDocumentResolution(eNoteEighth);
  void* scorePart = nullptr;
  AddStaff("P1", "Staff 1", &scorePart);
  AddScoreInstrument(scorePart, "P1-I1", "Grand Piano");
  AddMidiInstrument(scorePart, "P1-I1", 1, 1);
  // GetMeasureHandle creates each measure in turn through ValidateMeasure; the return codes are
  // not checked here.
  for (unsigned number = 1; number <= 27; ++number) {
    void* measure = nullptr;
    GetMeasureHandle("P1", number, &measure);
    if (number == 1) {
      SetTempo(measure, 120);
      SetClef(measure, eClefG);
      SetMeter(measure, 4, eNoteQuarter, eMeterSymbolNone);
      SetTonality(measure, eTonalityCMajor);
    }
    void* rest = nullptr;
    AppendRest(measure, eNoteWhole, &rest);
    // Only the last measure gets the light-heavy right barline, anchored last so it follows its
    // rest.
    if (number == 27) {
      void* barline = nullptr;
      SetBarline(measure, eBarlineLightHeavy, eBarlineRight, &barline);
    }
  }
  return eErrorSuccess;
}

// Finds the first encoding element anywhere in the tree and sets its single software text,
// replacing any earlier value.
EError CMusicXmlDocument::SetEncodingSoftware(const std::string& software) {
  CMusicXmlNode* encoding = root_->FindDeep(eNodeEncoding);
  if (encoding == nullptr) return eErrorMissing;
  GetChild(eNodeSoftware, encoding)->SetText(software);
  return eErrorSuccess;
}

// Creates both the part-list entry and the part under the same id, and records the part in parts_
// so GetMeasureHandle can find it.
EError CMusicXmlDocument::AddStaff(const std::string& partId, const std::string& partName, void** scorePart) {
  CMusicXmlNode* score = GetChild(eNodeScorePartwise, root_.get());
  CMusicXmlNode* entry = AddChild(eNodeScorePart, GetChild(eNodePartList, score));
  entry->SetAttribute(eAttrId, partId);
  GetChild(eNodePartName, entry)->SetText(partName);
  if (scorePart != nullptr) *scorePart = entry;
  CMusicXmlNode* part = AddChild(eNodePart, score);
  part->SetAttribute(eAttrId, partId);
  parts_.emplace(partId, part);
  CMusicXmlNode* measure = ValidateMeasure(1, part);
  // Measure 1 gets the current divisions_. A later InitDocumentResolution does not rewrite this
  // value, so the resolution has to be set before the staff is added.
  GetChild(eNodeDivisions, GetChild(eNodeAttributes, measure))->SetText(Util::Str_(divisions_));
  return eErrorSuccess;
}

// Looks the id up in the part list of the tree, not in parts_. It returns the score-part entry,
// which is the handle AddScoreInstrument and AddMidiInstrument take.
EError CMusicXmlDocument::GetStaffHandle(const std::string& partId, void** scorePart) {
  if (scorePart != nullptr) *scorePart = nullptr;
  CMusicXmlNode* score = root_->FindChild(eNodeScorePartwise);
  CMusicXmlNode* list = score != nullptr ? score->FindChild(eNodePartList) : nullptr;
  CMusicXmlNode* entry = list != nullptr ? list->FindChild(eNodeScorePart, eAttrId, partId) : nullptr;
  if (entry == nullptr) return eErrorStaffNotFound;
  if (scorePart != nullptr) *scorePart = entry;
  return eErrorSuccess;
}

// Only parts added through AddStaff are known. A missing measure is created together with any
// before it, and number 0 gives eErrorMeasure.
EError CMusicXmlDocument::GetMeasureHandle(const std::string& partId, unsigned number, void** measure) {
  if (measure != nullptr) *measure = nullptr;
  const auto known = parts_.find(partId);
  CMusicXmlNode* part = known != parts_.end() ? known->second : nullptr;
  if (part == nullptr) return eErrorStaffNotFound;
  CMusicXmlNode* found = ValidateMeasure(number, part);
  if (found == nullptr) return eErrorMeasure;
  if (measure != nullptr) *measure = found;
  return eErrorSuccess;
}

// There is one score-instrument per entry: a second call rewrites its id and name.
EError CMusicXmlDocument::AddScoreInstrument(void* scorePart, const std::string& id, const std::string& name) {
  EError result;
  CMusicXmlNode* entry = Node(scorePart, eNodeScorePart, result);
  if (entry == nullptr) return result;
  CMusicXmlNode* instrument = GetChild(eNodeScoreInstrument, entry);
  instrument->SetAttribute(eAttrId, id);
  GetChild(eNodeInstrumentName, instrument)->SetText(name);
  return eErrorSuccess;
}

// There is one midi-instrument per entry, so channel and program are rewritten in place.
EError CMusicXmlDocument::AddMidiInstrument(void* scorePart, const std::string& id, int channel, int program) {
  EError result;
  CMusicXmlNode* entry = Node(scorePart, eNodeScorePart, result);
  if (entry == nullptr) return result;
  CMusicXmlNode* instrument = GetChild(eNodeMidiInstrument, entry);
  instrument->SetAttribute(eAttrId, id);
  GetChild(eNodeMidiChannel, instrument)->SetText(Util::Str_(channel));
  GetChild(eNodeMidiProgram, instrument)->SetText(Util::Str_(program));
  return eErrorSuccess;
}

// ---------------------------------------------------------------------------------------------
// Measure attributes, barlines, directions

EError CMusicXmlDocument::SetTonality(void* measure, ETonality tonality) {
  // After the measure check, a tonality outside 0..eTonalityLast is refused with
  // eErrorWrongHandle.
  EError result;
  CMusicXmlNode* node = Node(measure, eNodeMeasure, result);
  if (node == nullptr) return result;
  if (tonality < 0 || tonality > eTonalityLast) return eErrorWrongHandle;
  CMusicXmlNode* key = GetChild(eNodeKey, GetChild(eNodeAttributes, node));
  GetChild(eNodeFifths, key)->SetText(Util::Str_(Fifths(tonality)));
  // The mode follows the same split as Fifths: 15 and up are minor.
  GetChild(eNodeMode, key)->SetText(tonality >= 15 ? "minor" : "major");
  return eErrorSuccess;
}

EError CMusicXmlDocument::SetMeter(void* measure, int beats, ENoteValue beatValue, EMeterSymbol symbol) {
  EError result;
  CMusicXmlNode* node = Node(measure, eNodeMeasure, result);
  if (node == nullptr) return result;
  if (symbol < eMeterSymbolNone || symbol > eMeterSymbolNormal) return eErrorWrongHandle;
  CMusicXmlNode* time = GetChild(eNodeTime, GetChild(eNodeAttributes, node));
  GetChild(eNodeBeats, time)->SetText(Util::Str_(beats));
  // Beat type defaults to 4 for a quarter and for every value not listed below; for example,
  // eNoteEighth writes 8.
  int beatType = 4;
  switch (beatValue) {
    case eNoteWhole: beatType = 1; break;
    case eNoteHalf: beatType = 2; break;
    case eNoteEighth: beatType = 8; break;
    case eNote16th: beatType = 16; break;
    default: break;
  }
  GetChild(eNodeBeatType, time)->SetText(Util::Str_(beatType));
  // eMeterSymbolNone writes no symbol attribute and leaves any earlier one in place.
  if (symbol != eMeterSymbolNone) time->SetAttribute(eAttrSymbol, kMeterSymbols[symbol]);
  return eErrorSuccess;
}

EError CMusicXmlDocument::HideMeter(void* measure) {
  EError result;
  CMusicXmlNode* node = Node(measure, eNodeMeasure, result);
  if (node == nullptr) return result;
  // Only hides an existing time signature; a measure without one gives eErrorMissing instead of
  // gaining one.
  CMusicXmlNode* attributes = node->FindChild(eNodeAttributes);
  CMusicXmlNode* time = attributes != nullptr ? attributes->FindChild(eNodeTime) : nullptr;
  if (time == nullptr) return eErrorMissing;
  time->SetAttribute(eAttrPrintObject, "no");
  return eErrorSuccess;
}

EError CMusicXmlDocument::SetRestMeasure(void* note) {
  EError result;
  CMusicXmlNode* node = Node(note, eNodeNote, result);
  if (node == nullptr) return result;
  // Only a rest can be marked as a whole-measure rest; a pitched note gives eErrorMissing.
  CMusicXmlNode* rest = node->FindChild(eNodeRest);
  if (rest == nullptr) return eErrorMissing;
  rest->SetAttribute(eAttrMeasure, "yes");
  return eErrorSuccess;
}

EError CMusicXmlDocument::SetClef(void* measure, EClef clef) {
  EError result;
  CMusicXmlNode* node = Node(measure, eNodeMeasure, result);
  if (node == nullptr) return result;
  // eClefNone is accepted as a value; any other clef must index kClefs.
  if (clef < eClefNone || clef >= kClefCount) return eErrorWrongHandle;
  CMusicXmlNode* element = GetChild(eNodeClef, GetChild(eNodeAttributes, node));
  // A clef set again replaces the whole clef: no line or octave change of the earlier one stays.
  RemoveChildren(element, eNodeLine);
  RemoveChildren(element, eNodeClefOctaveChange);
  if (clef == eClefNone) {
    GetChild(eNodeSign, element)->SetText("none");
    return eErrorSuccess;
  }
  const SClefInfo& info = kClefs[clef];
  GetChild(eNodeSign, element)->SetText(info.sign);
  if (info.line != 0) GetChild(eNodeLine, element)->SetText(Util::Str_(info.line));
  if (info.octaveChange != 0) GetChild(eNodeClefOctaveChange, element)->SetText(Util::Str_(info.octaveChange));
  return eErrorSuccess;
}

EError CMusicXmlDocument::SetTempo(void* measure, int beatsPerMinute) {
  EError result;
  CMusicXmlNode* node = Node(measure, eNodeMeasure, result);
  if (node == nullptr) return result;
  // Tempo is an attribute of the measure's single sound element, so a new value replaces the old
  // one.
  GetChild(eNodeSound, node)->SetAttribute(eAttrTempo, Util::Str_(beatsPerMinute));
  return eErrorSuccess;
}

EError CMusicXmlDocument::SetBarline(void* measure, EBarline style, EBarlineLocation location, void** barline) {
  if (barline != nullptr) *barline = nullptr;
  EError result;
  CMusicXmlNode* node = Node(measure, eNodeMeasure, result);
  if (node == nullptr) return result;
  // After the measure check, a style or location out of range is refused as eErrorWrongHandle.
  if (style < eBarlineRegular || style > eBarlineHeavyHeavy || location < eBarlineLeft || location > eBarlineRight)
    return eErrorWrongHandle;
  // An existing barline at the same location is reused, so only its style changes.
  CMusicXmlNode* bar = node->FindChild(eNodeBarline, eAttrLocation, kBarLocations[location]);
  if (bar == nullptr) {
    // A right barline is anchored last, which keeps it after notes that AppendToMeasure adds
    // later.
    bar = AddChild(eNodeBarline, node, location == eBarlineRight ? eAnchorLast : eAnchorOrdered);
    bar->SetAttribute(eAttrLocation, kBarLocations[location]);
  }
  GetChild(eNodeBarStyle, bar)->SetText(kBarStyles[style]);
  if (barline != nullptr) *barline = bar;
  return eErrorSuccess;
}

EError CMusicXmlDocument::SetBarlineRepetition(void* barline, bool forward, int times) {
  EError result;
  CMusicXmlNode* bar = Node(barline, eNodeBarline, result);
  if (bar == nullptr) return result;
  CMusicXmlNode* repeat = GetChild(eNodeRepeat, bar);
  repeat->SetAttribute(eAttrDirection, forward ? "forward" : "backward");
  // A times of -1 writes no times attribute; the direction is always written.
  if (times != -1) repeat->SetAttribute(eAttrTimes, Util::Str_(times));
  return eErrorSuccess;
}

EError CMusicXmlDocument::AppendDynamic(void* measure, EDynamic dynamic, void** element) {
  if (element != nullptr) *element = nullptr;
  EError result;
  CMusicXmlNode* node = Node(measure, eNodeMeasure, result);
  if (node == nullptr) return result;
  // eDynamicNone and out-of-range values are refused, with different codes.
  if (dynamic == eDynamicNone) return eErrorWrongHandle;
  if (dynamic < eDynamicP || dynamic > eDynamicSFFZ) return eErrorMeasure;
  // Every dynamic of the measure goes into its first direction's dynamics element, so several
  // calls add marks side by side.
  CMusicXmlNode* dynamics = GetChild(eNodeDynamics, GetChild(eNodeDirectionType, GetChild(eNodeDirection, node)));
  // The element kind is eNodeDynamicP offset by the EDynamic value, which relies on the dynamic
  // node kinds following EDynamic's order.
  CMusicXmlNode* mark = AddChild(static_cast<EMusicXmlNode>(static_cast<int>(eNodeDynamicP) + dynamic), dynamics);
  if (element != nullptr) *element = mark;
  return eErrorSuccess;
}

// ---------------------------------------------------------------------------------------------
// Notes

int CMusicXmlDocument::CalculateDuration(ENoteValue value) const {
  // Gives the divisions of one note value: 4 - value is the power of two counted from a quarter,
  // and values shorter than the resolution count as the resolution. With 6 divisions, a half gives
  // 12, an eighth 3, and a 16th also 3.
  const int exponent = 4 - std::min<int>(value, resolution_);
  return static_cast<int>(exponent >= 0 ? divisions_ << exponent : divisions_ >> -exponent);
}

int CMusicXmlDocument::GetAbsolutDuration(ENoteValue value, unsigned count, unsigned dots) const {
  if (!ValidNoteValue(value)) return -1;
  long long added = CalculateDuration(value);
  long long total = added;
  // Each dot adds half of the previous addition, using integer division. A quarter at 6 with two
  // dots gives 6 + 3 + 1 = 10; once a half reaches 0, further dots add nothing.
  for (unsigned i = 0; i < dots && added > 0; ++i) {
    added /= 2;
    total += added;
  }
  const long long result = total * static_cast<long long>(count);
  // The product with count is computed in 64 bits and clipped to INT_MAX.
  return result > INT_MAX ? INT_MAX : static_cast<int>(result);
}

void CMusicXmlDocument::FillNoteData(CMusicXmlNode* note, unsigned pitch, ENoteValue value, ETonality tonality) {
  // Pitch is a diatonic number: step = pitch % 7 and octave = pitch / 7, so 30 gives E in octave
  // 4.
  const unsigned step = pitch % 7;
  const unsigned octave = pitch / 7;

  float alter = 0;
  // The key's alter: with -3 fifths, the first three flat steps (B, E, A) get -1, so an E is
  // lowered. A tonality out of range counts as 0 fifths, with no alter.
  const int fifths = tonality >= 0 && tonality <= eTonalityLast ? Fifths(tonality) : 0;
  for (int i = 0; i < std::abs(fifths); ++i) {
    if (fifths > 0 && kSharpOrder[i] == static_cast<int>(step)) alter = 1;
    if (fifths < 0 && kFlatOrder[i] == static_cast<int>(step)) alter = -1;
  }

  CMusicXmlNode* pitchNode = GetChild(eNodePitch, note);
  GetChild(eNodeStep, pitchNode)->SetText(std::string(1, kSteps[step]));
  GetChild(eNodeOctave, pitchNode)->SetText(Util::Str_(octave));

  // An accidental earlier in the measure on the same step and octave overrides the key.
  CMusicXmlNode* measure = note->Parent();
  // The scan runs only when SetNoteAccidental has marked some note of this measure. operator[]
  // also adds a zero entry for a measure not yet counted.
  if (measure != nullptr && accidentalCount_[measure] > 0) {
    for (long i = measure->IndexOf(note) - 1; i >= 0; --i) {
      const CMusicXmlNode* before = measure->Child(static_cast<size_t>(i));
      float previous = 0;
      // The nearest earlier note of the same step and octave with a written accidental wins. A
      // natural there gives 0 and cancels the key.
      if (before->Kind() == eNodeNote && SamePitch(before, note) && AccidentalAlter(before, previous)) {
        alter = previous;
        break;
      }
    }
  }
  if (alter != 0) GetChild(eNodeAlter, pitchNode)->SetText(Util::Str_(alter));
  // A grace note carries no duration, so its grace element has to exist before this call, as
  // AppendGraceNote arranges.
  if (note->FindChild(eNodeGrace) == nullptr) GetChild(eNodeDuration, note)->SetText(Util::Str_(CalculateDuration(value)));
  GetChild(eNodeType, note)->SetText(kNoteValueNames[value]);
}

// Common start of the timed appends: validates the measure and the value, then appends at the end
// of the measure, before any last-anchored children.
CMusicXmlNode* CMusicXmlDocument::AppendTimed(void* measure, EMusicXmlNode kind, ENoteValue value, EError& result) {
  CMusicXmlNode* node = Node(measure, eNodeMeasure, result);
  if (node == nullptr) return nullptr;
  if (!ValidNoteValue(value)) {
    result = eErrorWrongHandle;
    return nullptr;
  }
  return AppendToMeasure(kind, node);
}

// On failure the out handle is set to null and the error from AppendTimed is returned.
EError CMusicXmlDocument::AppendNote(void* measure, unsigned pitch, ENoteValue value, ETonality tonality, void** note) {
  EError result;
  CMusicXmlNode* created = AppendTimed(measure, eNodeNote, value, result);
  if (created != nullptr) FillNoteData(created, pitch, value, tonality);
  if (note != nullptr) *note = created;
  return result;
}

EError CMusicXmlDocument::AppendRest(void* measure, ENoteValue value, void** note) {
  EError result;
  CMusicXmlNode* created = AppendTimed(measure, eNodeNote, value, result);
  if (created != nullptr) {
    GetChild(eNodeRest, created);
    GetChild(eNodeDuration, created)->SetText(Util::Str_(CalculateDuration(value)));
    // Rests always go in voice 1; notes get a voice only through SetNoteVoice.
    GetChild(eNodeVoice, created)->SetText("1");
    GetChild(eNodeType, created)->SetText(kNoteValueNames[value]);
  }
  if (note != nullptr) *note = created;
  return result;
}

// Inserts a grace note immediately before the main note, so repeated calls leave the graces before
// it in call order.
EError CMusicXmlDocument::AppendGraceNote(void* note, unsigned pitch, ETonality tonality, void** grace) {
  if (grace != nullptr) *grace = nullptr;
  EError result;
  CMusicXmlNode* main = Node(note, eNodeNote, result);
  if (main == nullptr) return result;
  CMusicXmlNode* measure = main->Parent();
  if (measure == nullptr) return eErrorMissing;
  auto owned = std::make_unique<CMusicXmlNode>(eNodeNote, eAnchorOrdered);
  CMusicXmlNode* created = measure->InsertChild(static_cast<size_t>(measure->IndexOf(main)), std::move(owned));
  nodes_.insert(created);
  // Added before FillNoteData so that no duration is written.
  GetChild(eNodeGrace, created);
  FillNoteData(created, pitch, eNoteEighth, tonality);
  GetChild(eNodeStem, created)->SetText("up");

  // Retypes every grace note of the main note. A single grace is an eighth with a slash; two or
  // more are 16ths beamed together on two levels, with no slash on the first.
  std::vector<void*> graces;
  GetGraceNoteHandles(main, graces);
  const bool single = graces.size() == 1;
  for (void* handle : graces) {
    GetChild(eNodeType, static_cast<CMusicXmlNode*>(handle))->SetText(single ? "eighth" : "16th");
  }
  if (!single) SetNoteBeam(graces);
  GetChild(eNodeGrace, static_cast<CMusicXmlNode*>(graces.front()))->SetAttribute(eAttrSlash, single ? "yes" : "no");
  if (grace != nullptr) *grace = created;
  return eErrorSuccess;
}

EError CMusicXmlDocument::AppendBackup(void* measure, ENoteValue value, unsigned count, void** backup) {
  EError result;
  CMusicXmlNode* created = AppendTimed(measure, eNodeBackup, value, result);
  // The duration covers `count` notes of `value`; for example, 3 eighths at 6 divisions give 9.
  if (created != nullptr) GetChild(eNodeBackupDuration, created)->SetText(Util::Str_(GetAbsolutDuration(value, count, 0)));
  if (backup != nullptr) *backup = created;
  return result;
}

EError CMusicXmlDocument::AppendForward(void* measure, ENoteValue value, unsigned count, int voice, void** forward) {
  EError result;
  CMusicXmlNode* created = AppendTimed(measure, eNodeForward, value, result);
  if (created != nullptr) {
    GetChild(eNodeForwardDuration, created)->SetText(Util::Str_(GetAbsolutDuration(value, count, 0)));
    // A voice of -1 writes no voice element.
    if (voice != -1) GetChild(eNodeForwardVoice, created)->SetText(Util::Str_(voice));
  }
  if (forward != nullptr) *forward = created;
  return result;
}

// Creates or rewrites the note's one child of that kind. SetNoteChord passes empty text, which
// SerializeNode writes as an empty element.
EError CMusicXmlDocument::SetNoteText(void* note, EMusicXmlNode kind, const std::string& text) {
  EError result;
  CMusicXmlNode* node = Node(note, eNodeNote, result);
  if (node != nullptr) GetChild(kind, node)->SetText(text);
  return result;
}

EError CMusicXmlDocument::SetNoteChord(void* note) { return SetNoteText(note, eNodeChord, ""); }

EError CMusicXmlDocument::SetNoteStem(void* note, bool up) { return SetNoteText(note, eNodeStem, up ? "up" : "down"); }

EError CMusicXmlDocument::SetNoteVoice(void* note, int voice) { return SetNoteText(note, eNodeVoice, Util::Str_(voice)); }

EError CMusicXmlDocument::SetNoteDot(void* note, unsigned dots) {
  EError result;
  CMusicXmlNode* node = Node(note, eNodeNote, result);
  if (node == nullptr) return result;
  if (dots > kMaxDots) return eErrorWrongHandle;
  const CMusicXmlNode* type = node->FindChild(eNodeType);
  CMusicXmlNode* duration = node->FindChild(eNodeDuration);
  if (type == nullptr || duration == nullptr) return eErrorMissing;
  // The base value is read back from the type text and the duration is recomputed from it, so
  // setting dots again replaces them instead of stacking. A quarter at 6 with one dot becomes 9;
  // set to two dots, it becomes 10.
  const ENoteValue value = NoteValueFromName(type->Text());
  if (value == eNoteNone) return eErrorMissing;
  RemoveChildren(node, eNodeDot);
  for (unsigned i = 0; i < dots; ++i) AddChild(eNodeDot, node);
  duration->SetText(Util::Str_(GetAbsolutDuration(value, 1, dots)));
  return eErrorSuccess;
}

EError CMusicXmlDocument::SetNoteAccidental(void* note, EAccidental accidental) {
  EError result;
  CMusicXmlNode* node = Node(note, eNodeNote, result);
  if (node == nullptr) return result;
  if (accidental < 0 || accidental >= kAccidentalCount) return eErrorWrongHandle;
  // accidentalCount_ counts, per measure, the notes that carry an accidental. It rises only when
  // this note had none yet, so rewriting an accidental does not count twice.
  if (node->FindChild(eNodeAccidental) == nullptr && node->Parent() != nullptr) ++accidentalCount_[node->Parent()];
  GetChild(eNodeAccidental, node)->SetText(kAccidentals[accidental].name);
  CMusicXmlNode* pitch = node->FindChild(eNodePitch);
  if (pitch == nullptr) return eErrorSuccess;  // a rest has no pitch to alter
  const float alter = kAccidentals[accidental].alter;
  // A natural removes the alter, so the note sounds unaltered even in a key that would alter it.
  if (alter == 0) {
    RemoveChildren(pitch, eNodeAlter);
  } else {
    GetChild(eNodeAlter, pitch)->SetText(Util::Str_(alter));
  }
  return eErrorSuccess;
}

// Beam levels: a note with at least k beams continues a level-k group while the next note also
// has level k, ends it otherwise; a note alone at its level gets a hook toward its neighbour.
EError CMusicXmlDocument::SetNoteBeam(const std::vector<void*>& notes) {
  // Needs at least two notes, and each must be a valid note with a known type.
  if (notes.size() < 2) return eErrorWrongHandle;
  std::vector<CMusicXmlNode*> nodes;
  std::vector<int> counts;
  for (void* handle : notes) {
    EError result;
    CMusicXmlNode* node = Node(handle, eNodeNote, result);
    if (node == nullptr) return result;
    const CMusicXmlNode* type = node->FindChild(eNodeType);
    if (type == nullptr) return eErrorWrongHandle;
    const ENoteValue value = NoteValueFromName(type->Text());
    if (value == eNoteNone) return eErrorWrongHandle;
    nodes.push_back(node);
    // The beam count comes from the type: eighth 1, 16th 2, 32nd 3. Quarters and longer get 0;
    // such notes receive no beam and break any group.
    counts.push_back(value >= eNoteEighth ? value - eNoteQuarter : 0);
  }
  // Earlier beams are removed first, so a call replaces the beaming.
  for (CMusicXmlNode* node : nodes) RemoveChildren(node, eNodeBeam);
  // At least one level is walked, even when every count is 0.
  const int levels = std::max(1, *std::max_element(counts.begin(), counts.end()));
  for (int level = 1; level <= levels; ++level) {
    bool open = false;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (counts[i] < level) continue;
      // For example, eighth, 16th, 16th, eighth gives begin, continue, continue, end at level 1,
      // and begin on the second note and end on the third at level 2. Eighth, 16th, eighth instead
      // gives the 16th a backward hook at level 2.
      const bool nextHasLevel = i + 1 < nodes.size() && counts[i + 1] >= level;
      const char* text;
      if (open) {
        text = nextHasLevel ? "continue" : "end";
        open = nextHasLevel;
      } else if (nextHasLevel) {
        text = "begin";
        open = true;
      } else {
        // Only the first note of the list hooks forward; a lone level anywhere else hooks back.
        text = i == 0 ? "forward hook" : "backward hook";
      }
      CMusicXmlNode* beam = AddChild(eNodeBeam, nodes[i]);
      beam->SetAttribute(eAttrNumber, Util::Str_(level));
      beam->SetText(text);
    }
  }
  return eErrorSuccess;
}

EError CMusicXmlDocument::SetNoteTuplet(const std::vector<void*>& notes) {
  std::vector<CMusicXmlNode*> nodes;
  std::vector<CMusicXmlNode*> leaders;  // notes that are not chord members
  for (void* handle : notes) {
    EError result;
    CMusicXmlNode* node = Node(handle, eNodeNote, result);
    if (node == nullptr) return result;
    nodes.push_back(node);
    if (node->FindChild(eNodeChord) == nullptr) leaders.push_back(node);
  }
  // Needs exactly three notes that are not chord members, and the list must start with one of
  // them. Chord members share the time modification.
  if (leaders.size() != 3 || nodes.empty() || nodes.front() != leaders.front()) return eErrorWrongHandle;
  CMusicXmlNode* type = nodes.front()->FindChild(eNodeType);
  ENoteValue value = type != nullptr ? NoteValueFromName(type->Text()) : eNoteNone;
  if (value == eNoteNone) return eErrorMissing;
  if (value == eNoteBreve) {
    value = eNoteEighth;
    type->SetText(kNoteValueNames[eNoteEighth]);
  }
  AddChild(eNodeTuplet, GetChild(eNodeNotations, leaders[0]))->SetAttribute(eAttrType, "start");
  // Every note takes 2/3 of the first note's value: a quarter at 6 divisions gives 4 and an eighth
  // gives 2. Grace notes are left without a duration.
  const int duration = CalculateDuration(value) * 2 / 3;
  for (CMusicXmlNode* node : nodes) {
    CMusicXmlNode* modification = GetChild(eNodeTimeModification, node);
    GetChild(eNodeActualNotes, modification)->SetText("3");
    GetChild(eNodeNormalNotes, modification)->SetText("2");
    if (node->FindChild(eNodeGrace) == nullptr) GetChild(eNodeDuration, node)->SetText(Util::Str_(duration));
  }
  AddChild(eNodeTuplet, GetChild(eNodeNotations, leaders[2]))->SetAttribute(eAttrType, "stop");
  return eErrorSuccess;
}

EError CMusicXmlDocument::SetNoteTuplet(const std::vector<void*>& notes, int actual, int normal, bool shown,
                                         int bracket) {
  std::vector<CMusicXmlNode*> nodes;
  std::vector<CMusicXmlNode*> leaders;  // notes that are not chord members
  std::vector<long long> durations;
  // Needs more than one actual note and a positive normal count.
  if (actual <= 1 || normal <= 0) return eErrorWrongHandle;
  for (void* handle : notes) {
    EError result;
    CMusicXmlNode* node = Node(handle, eNodeNote, result);
    if (node == nullptr) return result;
    // Grace notes are left out entirely: they get no time modification and no duration.
    if (node->FindChild(eNodeGrace) != nullptr) continue;
    const CMusicXmlNode* duration = node->FindChild(eNodeDuration);
    const long long divisions = duration != nullptr ? Util::Int_(duration->Text()) : -1;
    // Each duration is scaled by normal/actual and must stay a whole number; this is checked for
    // every note before anything is written. A quarter of 6 in 3:2 becomes 4, but in 5:4 the value
    // 24/5 is refused with eErrorMissing.
    if (divisions <= 0 || divisions * normal % actual != 0) return eErrorMissing;
    nodes.push_back(node);
    durations.push_back(divisions * normal / actual);
    if (node->FindChild(eNodeChord) == nullptr) leaders.push_back(node);
  }
  // The first note kept must be a non-chord note. The start mark goes on the first leader and the
  // stop mark on the last.
  if (leaders.empty() || nodes.front() != leaders.front()) return eErrorWrongHandle;
  for (size_t i = 0; i < nodes.size(); ++i) {
    CMusicXmlNode* modification = GetChild(eNodeTimeModification, nodes[i]);
    GetChild(eNodeActualNotes, modification)->SetText(Util::Str_(actual));
    GetChild(eNodeNormalNotes, modification)->SetText(Util::Str_(normal));
    GetChild(eNodeDuration, nodes[i])->SetText(Util::Str_(static_cast<int>(durations[i])));
  }
  CMusicXmlNode* start = AddChild(eNodeTuplet, GetChild(eNodeNotations, leaders.front()));
  start->SetAttribute(eAttrType, "start");
  // A hidden tuplet gets no bracket and no number. When shown, a negative bracket leaves the
  // attribute out, 0 writes no and a positive value writes yes.
  if (!shown) {
    start->SetAttribute(eAttrBracket, "no");
    start->SetAttribute(eAttrShowNumber, "none");
  } else if (bracket >= 0) {
    start->SetAttribute(eAttrBracket, bracket > 0 ? "yes" : "no");
  }
  AddChild(eNodeTuplet, GetChild(eNodeNotations, leaders.back()))->SetAttribute(eAttrType, "stop");
  return eErrorSuccess;
}

// The slur takes the smallest number that no slur mark between its two notes uses, so that
// overlapping and nested slurs (the outer one numbered after the inner ones) stay apart.
EError CMusicXmlDocument::SetNoteSlur(void* first, void* last) {
  EError result;
  CMusicXmlNode* start = Node(first, eNodeNote, result);
  if (start == nullptr) return result;
  CMusicXmlNode* stop = Node(last, eNodeNote, result);
  if (stop == nullptr) return result;

  // Collects the slur numbers of every note from start to stop, both included, walking the part in
  // document order.
  std::vector<int> used;
  bool reached = false;
  const CMusicXmlNode* walk = start;
  // Gives up after kSlurSearchLimit notes, or when stop comes before start or lies in another
  // part.
  for (int steps = 0; walk != nullptr && steps < kSlurSearchLimit; ++steps) {
    CollectSlurNumbers(walk, used);
    if (walk == stop) {
      reached = true;
      break;
    }
    walk = NextNoteInPart(walk);
  }
  int number = 1;
  // Takes the smallest free number: with 1 and 2 in use between the notes, the slur gets 3; with
  // only 2 in use, it gets 1.
  if (reached) {
    while (std::find(used.begin(), used.end(), number) != used.end()) ++number;
  } else {
    // Fallback: one more than the largest number on the two end notes, or 1 when they carry none.
    used.clear();
    CollectSlurNumbers(start, used);
    CollectSlurNumbers(stop, used);
    if (!used.empty()) number = *std::max_element(used.begin(), used.end()) + 1;
  }
  // AddChild rather than GetChild, so several slurs may start or end on the same note.
  CMusicXmlNode* opening = AddChild(eNodeSlur, GetChild(eNodeNotations, start));
  opening->SetAttribute(eAttrNumber, Util::Str_(number));
  opening->SetAttribute(eAttrType, "start");
  CMusicXmlNode* closing = AddChild(eNodeSlur, GetChild(eNodeNotations, stop));
  closing->SetAttribute(eAttrNumber, Util::Str_(number));
  closing->SetAttribute(eAttrType, "stop");
  return eErrorSuccess;
}

// Adds the mark number `index` of a group (articulations from accent, ornaments from trill-mark)
// under the note's notations, once.
EError CMusicXmlDocument::AddNoteMark(void* note, EMusicXmlNode group, EMusicXmlNode firstMark, EMusicXmlNode lastMark,
                                      int index) {
  EError result;
  CMusicXmlNode* node = Node(note, eNodeNote, result);
  if (node == nullptr) return result;
  // index counts from firstMark, which relies on the mark kinds of a group being contiguous in
  // EMusicXmlNode. Because GetChild is used, repeating a mark adds nothing.
  if (index < 0 || index > lastMark - firstMark) return eErrorWrongHandle;
  GetChild(static_cast<EMusicXmlNode>(firstMark + index), GetChild(group, GetChild(eNodeNotations, node)));
  return eErrorSuccess;
}

EError CMusicXmlDocument::AddNoteArticulation(void* note, EArticulation articulation) {
  return AddNoteMark(note, eNodeArticulations, eNodeAccent, eNodeCaesura, articulation);
}

EError CMusicXmlDocument::AddNoteOrnament(void* note, EOrnament ornament) {
  return AddNoteMark(note, eNodeOrnaments, eNodeTrillMark, eNodeTremolo, ornament);
}

EError CMusicXmlDocument::GetGraceNoteHandles(void* note, std::vector<void*>& graces) {
  EError result;
  CMusicXmlNode* main = Node(note, eNodeNote, result);
  // A null handle is reported here as eErrorWrongHandle.
  if (main == nullptr) return result == eErrorMissing ? eErrorWrongHandle : result;
  graces.clear();
  const CMusicXmlNode* measure = main->Parent();
  if (measure == nullptr) return eErrorSuccess;
  long first = measure->IndexOf(main);
  // Walks back over the unbroken run of grace notes just before the main note; any other child
  // ends the run.
  while (first > 0) {
    const CMusicXmlNode* before = measure->Child(static_cast<size_t>(first - 1));
    if (before->Kind() != eNodeNote || before->FindChild(eNodeGrace) == nullptr) break;
    --first;
  }
  // Handles are returned in document order, first grace first.
  for (long i = first; measure->Child(static_cast<size_t>(i)) != main; ++i) graces.push_back(measure->Child(static_cast<size_t>(i)));
  return eErrorSuccess;
}

int CMusicXmlDocument::GetAbsolutNoteDuration(void* note) {
  EError result;
  CMusicXmlNode* node = Node(note, eNodeNote, result);
  // Returns the duration in divisions. When the handle is refused, the EError value is returned as
  // the int, and a note without a duration (a grace note) gives eErrorWrongHandle.
  if (node == nullptr) return result;
  const CMusicXmlNode* duration = node->FindChild(eNodeDuration);
  if (duration == nullptr) return eErrorWrongHandle;
  return Util::Int_(duration->Text());
}

// ---------------------------------------------------------------------------------------------
// Writing

bool CMusicXmlDocument::Serialize(std::ostream& out) {
  // Writes a fixed XML declaration and DOCTYPE, then the tree from the root's children at depth 0.
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out << "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.0 Partwise//EN\"\n";
  out << std::string(32, ' ') << "\"http://www.musicxml.org/dtds/partwise.dtd\">\n";
  // The encoding date is rewritten in the tree on every call; setting SOURCE_DATE_EPOCH makes it
  // repeatable.
  if (CMusicXmlNode* encoding = root_->FindDeep(eNodeEncoding)) {
    GetChild(eNodeEncodingDate, encoding)->SetText(EncodingDate());
  }
  for (size_t i = 0; i < root_->ChildCount(); ++i) SerializeNode(out, root_->Child(i), 0);
  out.flush();
  // True only when the stream shows no error after flushing. A failure part-way through stops
  // SerializeNode from writing more.
  return static_cast<bool>(out);
}

void CMusicXmlDocument::SerializeNode(std::ostream& out, const CMusicXmlNode* node, int depth) const {
  // Once the stream has failed, the rest of the tree is skipped.
  if (!out) return;
  const std::string indent = Util::GetIdentation(depth);
  if (node->Kind() == eNodeMeasure) {
    const std::string* number = node->Attribute(eAttrNumber);
    // A separator goes before every measure except the one numbered 1, including measures without
    // a number.
    if (number == nullptr || *number != "1") out << indent << kMeasureSeparator << '\n';
  }
  out << indent << '<' << MusicXmlNodeName(node->Kind());
  for (const SMusicXmlAttribute& attribute : node->Attributes()) {
    out << ' ' << MusicXmlAttributeName(attribute.kind) << "=\"" << Escape(attribute.value) << '"';
  }
  // Text is written inline right after the opening tag, and children each on their own line. So a
  // step reads <step>C</step>, while a pitch opens, lists its children, and closes on its own
  // indented line.
  const bool hasText = !node->Text().empty();
  const bool hasChildren = node->ChildCount() > 0;
  if (hasText) out << '>' << Escape(node->Text());
  if (hasChildren) {
    if (!hasText) out << '>';
    out << '\n';
    for (size_t i = 0; i < node->ChildCount(); ++i) SerializeNode(out, node->Child(i), depth + 1);
  }
  // With no text and no children the tag closes itself, as in <chord/> or <rest/>.
  if (!hasText && !hasChildren) {
    out << "/>\n";
  } else {
    if (hasChildren) out << indent;
    out << "</" << MusicXmlNodeName(node->Kind()) << ">\n";
  }
  // A separator follows the part list and each part, at the same indent.
  if (node->Kind() == eNodePartList || node->Kind() == eNodePart) out << indent << kPartSeparator << '\n';
}
