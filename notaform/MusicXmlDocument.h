// CMusicXmlDocument: builds a MusicXML 1.0 partwise score in memory and writes it as indented
// text. Callers get opaque handles (the nodes themselves) and every operation checks the kind of
// the handle it is given: -2 for a null handle, -1 for a handle of another kind (or one that this
// document does not own), 1 on success.
#pragma once
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "notaform/MusicXmlTypes.h"
#include "notaform/NotaformApi.h"

class CMusicXmlNode;

class NOTAFORM_API CMusicXmlDocument {
 public:
  CMusicXmlDocument();
  ~CMusicXmlDocument();
  CMusicXmlDocument(const CMusicXmlDocument&) = delete;
  CMusicXmlDocument& operator=(const CMusicXmlDocument&) = delete;

  /// Smallest representable note value (never below quarter); divisions = 3 * 2^(resolution - 4).
  void InitDocumentResolution(ENoteValue resolution);
  unsigned GetDivisions() const { return divisions_; }
  /// Replaces the content with a one-part piano score of 27 measures of whole rests.
  EError CreateEmptyDocument();
  EError SetEncodingSoftware(const std::string& software);

  EError AddStaff(const std::string& partId, const std::string& partName, void** scorePart);
  EError GetStaffHandle(const std::string& partId, void** scorePart);
  /// Measure `number` (from 1) of the part, created with every missing measure before it.
  EError GetMeasureHandle(const std::string& partId, unsigned number, void** measure);
  EError AddScoreInstrument(void* scorePart, const std::string& id, const std::string& name);
  EError AddMidiInstrument(void* scorePart, const std::string& id, int channel, int program);

  EError SetTonality(void* measure, ETonality tonality);
  EError SetMeter(void* measure, int beats, ENoteValue beatValue, EMeterSymbol symbol);
  /// The measure's time signature counts but is not printed (print-object="no"); -3 when the
  /// measure has none.
  EError HideMeter(void* measure);
  EError SetClef(void* measure, EClef clef);
  EError SetTempo(void* measure, int beatsPerMinute);
  EError SetBarline(void* measure, EBarline style, EBarlineLocation location, void** barline);
  EError SetBarlineRepetition(void* barline, bool forward, int times);
  EError AppendDynamic(void* measure, EDynamic dynamic, void** element);

  /// Pitch = octave * 7 + diatonic step (28 is C4).
  EError AppendNote(void* measure, unsigned pitch, ENoteValue value, ETonality tonality, void** note);
  EError AppendRest(void* measure, ENoteValue value, void** note);
  EError AppendGraceNote(void* note, unsigned pitch, ETonality tonality, void** grace);
  EError AppendBackup(void* measure, ENoteValue value, unsigned count, void** backup);
  EError AppendForward(void* measure, ENoteValue value, unsigned count, int voice, void** forward);

  EError SetNoteChord(void* note);
  EError SetNoteStem(void* note, bool up);
  EError SetNoteVoice(void* note, int voice);
  EError SetNoteDot(void* note, unsigned dots);
  /// The rest fills its whole measure (measure="yes"), whatever the measure's time; -2 when the
  /// note is no rest.
  EError SetRestMeasure(void* note);
  EError SetNoteAccidental(void* note, EAccidental accidental);
  EError SetNoteBeam(const std::vector<void*>& notes);
  /// Three notes of a triplet; notes marked as chord members ride with the note before them.
  EError SetNoteTuplet(const std::vector<void*>& notes);
  /// `actual` notes in the time of `normal` (each note's duration times normal / actual, which
  /// must come out whole in divisions); notes marked as chord members ride with the note before
  /// them. Without `shown` the tuplet's number and bracket are not printed; with it, `bracket` 1
  /// prints the bracket with the number, 0 the number alone, -1 leaves it to the reader. -3 when a
  /// duration does not divide (nothing is changed then).
  EError SetNoteTuplet(const std::vector<void*>& notes, int actual, int normal, bool shown, int bracket = -1);
  EError SetNoteSlur(void* first, void* last);
  EError AddNoteArticulation(void* note, EArticulation articulation);
  EError AddNoteOrnament(void* note, EOrnament ornament);
  EError GetGraceNoteHandles(void* note, std::vector<void*>& graces);

  /// The note's duration in divisions; -1 for no note or no duration, -2 for null.
  int GetAbsolutNoteDuration(void* note);
  /// count * (base + base/2 + base/4 ...) with one halving per dot; -1 for an unknown value.
  int GetAbsolutDuration(ENoteValue value, unsigned count, unsigned dots) const;

  /// Writes the whole document; false when the stream failed.
  bool Serialize(std::ostream& out);

 private:
  NOTAFORM_LOCAL CMusicXmlNode* Node(void* handle, EMusicXmlNode kind, EError& result) const;
  NOTAFORM_LOCAL CMusicXmlNode* AddChild(EMusicXmlNode kind, CMusicXmlNode* parent,
                                         EMusicXmlNodeAnchor anchor = eAnchorOrdered);
  NOTAFORM_LOCAL CMusicXmlNode* GetChild(EMusicXmlNode kind, CMusicXmlNode* parent);
  NOTAFORM_LOCAL CMusicXmlNode* AppendToMeasure(EMusicXmlNode kind, CMusicXmlNode* measure);
  /// A new note, rest, backup or forward at the end of the measure, or null (and why in `result`).
  NOTAFORM_LOCAL CMusicXmlNode* AppendTimed(void* measure, EMusicXmlNode kind, ENoteValue value, EError& result);
  NOTAFORM_LOCAL EError SetNoteText(void* note, EMusicXmlNode kind, const std::string& text);
  NOTAFORM_LOCAL EError AddNoteMark(void* note, EMusicXmlNode group, EMusicXmlNode firstMark, EMusicXmlNode lastMark,
                                    int index);
  NOTAFORM_LOCAL void RemoveChildren(CMusicXmlNode* parent, EMusicXmlNode kind);
  NOTAFORM_LOCAL void Forget(const CMusicXmlNode* node);
  NOTAFORM_LOCAL void DeleteContent();
  NOTAFORM_LOCAL void CreateBasicDocumentStructure();
  NOTAFORM_LOCAL CMusicXmlNode* ValidateMeasure(unsigned number, CMusicXmlNode* part);
  NOTAFORM_LOCAL int CalculateDuration(ENoteValue value) const;
  NOTAFORM_LOCAL void FillNoteData(CMusicXmlNode* note, unsigned pitch, ENoteValue value, ETonality tonality);
  NOTAFORM_LOCAL void SerializeNode(std::ostream& out, const CMusicXmlNode* node, int depth) const;

  std::unique_ptr<CMusicXmlNode> root_;
  ENoteValue resolution_ = eNoteQuarter;
  unsigned divisions_ = 3;
  std::unordered_map<std::string, CMusicXmlNode*> parts_;         // the first part of each id
  std::unordered_set<const CMusicXmlNode*> nodes_;               // every node this document owns
  std::unordered_map<const CMusicXmlNode*, int> accidentalCount_;  // notes with an accidental, per measure
};
