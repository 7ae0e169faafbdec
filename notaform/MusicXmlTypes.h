// Enumerations of the MusicXML builder. Their numbers index the library's name tables; -1 means
// "none" wherever an enumeration allows it.
#pragma once

/// Result codes of the builder and of the converter that uses it. Codes are kept for good: never
/// renumber or reuse one, callers and logs rely on them; a new kind of failure takes a new number.
enum EError : int {
  eErrorSuccess = 1,
  eErrorWrongHandle = -1,        // wrong handle kind, or a value the operation does not allow
  eErrorMissing = -2,            // null handle, or a required element is missing
  eErrorMissingValue = -3,       // a token without its value
  eErrorMeasure = -5,            // measure cannot be made, or dynamic out of range
  eErrorStaffNotFound = -11,     // no part or staff with that id
  eErrorOpenFile = -13,          // the tokenizer cannot open its file
  eErrorSxfUnreadable = -30,     // the Sxf file exists but cannot be opened
  eErrorXmlUncreatable = -31,    // the MusicXML file cannot be created or written
  eErrorSxfMissing = -32,        // the Sxf file does not exist
  eErrorSxfNotScore = -33,       // the file does not begin with "DebutDocument"
  eErrorSxfNoStaff = -34,        // the score holds no staff, so it would give no part
  eErrorSxfTruncated = -35,      // the file ends before "FinDocument"
  eErrorSignature = -40,         // the signature cannot be written
};

/// Element kinds: indexes into the element-name table; the number also orders siblings.
enum EMusicXmlNode : int {
  eNodeDocument = 0, eNodeScorePartwise, eNodeIdentification, eNodeEncoding, eNodeEncodingDate,
  eNodeEncoder, eNodeSoftware, eNodePartList, eNodeScorePart, eNodePartName, eNodeScoreInstrument,
  eNodeInstrumentName, eNodeMidiInstrument, eNodeMidiChannel, eNodeMidiProgram, eNodePart,
  eNodeMeasure, eNodeAttributes, eNodeDivisions, eNodeKey, eNodeFifths, eNodeMode, eNodeTime,
  eNodeBeats, eNodeBeatType, eNodeClef, eNodeSign, eNodeLine, eNodeClefOctaveChange, eNodeBarline,
  eNodeBarStyle, eNodeRepeat, eNodeSound, eNodeNote, eNodeGrace, eNodeCue, eNodeChord, eNodeRest,
  eNodePitch, eNodeStep, eNodeAlter, eNodeOctave, eNodeDuration, eNodeVoice, eNodeType, eNodeDot,
  eNodeAccidental, eNodeTimeModification, eNodeActualNotes, eNodeNormalNotes, eNodeStem, eNodeBeam,
  eNodeNotations, eNodeSlur, eNodeTuplet, eNodeArticulations, eNodeAccent, eNodeStrongAccent,
  eNodeStaccato, eNodeTenuto, eNodeDetachedLegato, eNodeStaccatissimo, eNodeSpiccato, eNodeScoop,
  eNodePlop, eNodeDoit, eNodeFalloff, eNodeBreathMark, eNodeCaesura, eNodeOrnaments, eNodeTrillMark,
  eNodeTurn, eNodeDelayedTurn, eNodeShake, eNodeWavyLine, eNodeMordent, eNodeInvertedMordent,
  eNodeSchleifer, eNodeTremolo, eNodeBackup, eNodeBackupDuration, eNodeForward,
  eNodeForwardDuration, eNodeForwardVoice, eNodeDirection, eNodeDirectionType, eNodeDynamics,
  eNodeDynamicP, eNodeDynamicPP, eNodeDynamicPPP, eNodeDynamicPPPP, eNodeDynamicPPPPP,
  eNodeDynamicPPPPPP, eNodeDynamicF, eNodeDynamicFF, eNodeDynamicFFF, eNodeDynamicFFFF,
  eNodeDynamicFFFFF, eNodeDynamicFFFFFF, eNodeDynamicMP, eNodeDynamicMF, eNodeDynamicSF,
  eNodeDynamicSFP, eNodeDynamicSFPP, eNodeDynamicFP, eNodeDynamicRF, eNodeDynamicRFZ,
  eNodeDynamicSFZ, eNodeDynamicSFFZ,
  eNodeKindCount
};

/// Where a new child goes among its siblings.
enum EMusicXmlNodeAnchor : int { eAnchorOrdered = -1, eAnchorFirst = 0, eAnchorLast = 1 };

/// Attribute kinds: indexes into the attribute-name table.
enum EMusicXmlAttribute : int {
  eAttrColor = 0, eAttrDefaultX, eAttrDefaultY, eAttrDirection, eAttrFontFamily, eAttrFontStyle,
  eAttrFontSize, eAttrFontWeight, eAttrId, eAttrImplicit, eAttrJustify, eAttrLocation,
  eAttrNonControlling, eAttrNumber, eAttrPlacement, eAttrPrintObject, eAttrRelativeX,
  eAttrRelativeY, eAttrSlash, eAttrSymbol, eAttrTempo, eAttrTimes, eAttrType, eAttrVersion,
  eAttrWidth, eAttrBracket, eAttrShowNumber, eAttrMeasure,
  eAttrKindCount
};

enum ENoteValue : int {
  eNoteNone = -1, eNoteLong = 0, eNoteBreve, eNoteWhole, eNoteHalf, eNoteQuarter, eNoteEighth,
  eNote16th, eNote32nd, eNote64th, eNote128th, eNote256th
};

enum EAccidental : int {
  eAccidentalNone = -1, eAccidentalSharp = 0, eAccidentalNatural, eAccidentalFlat,
  eAccidentalDoubleSharp, eAccidentalSharpSharp, eAccidentalFlatFlat, eAccidentalNaturalSharp,
  eAccidentalNaturalFlat, eAccidentalQuarterFlat, eAccidentalQuarterSharp,
  eAccidentalThreeQuartersFlat, eAccidentalThreeQuartersSharp
};

enum EClef : int {
  eClefNone = -1, eClefG = 0, eClefGOctaveUp, eClefGOctaveDown, eClefF, eClefFOctaveUp,
  eClefFOctaveDown, eClefC3, eClefPercussion, eClefTab, eClefC4, eClefC5, eClefC1, eClefC2, eClefG1,
  eClefF5
};

/// 0 C major; 1..7 sharps major; 8..14 flats major; 15 A minor; 16..22 sharps minor; 23..29 flats minor.
enum ETonality : int { eTonalityNone = -1, eTonalityCMajor = 0, eTonalityLast = 29 };

enum EMeterSymbol : int {
  eMeterSymbolNone = -1, eMeterSymbolCommon = 0, eMeterSymbolCut, eMeterSymbolSingleNumber,
  eMeterSymbolNormal
};

enum EBarline : int {
  eBarlineRegular = 0, eBarlineDotted, eBarlineDashed, eBarlineHeavy, eBarlineLightLight,
  eBarlineLightHeavy, eBarlineHeavyLight, eBarlineHeavyHeavy
};

enum EBarlineLocation : int { eBarlineLeft = 0, eBarlineMiddle, eBarlineRight };

enum EArticulation : int {
  eArticulationAccent = 0, eArticulationStrongAccent, eArticulationStaccato, eArticulationTenuto,
  eArticulationDetachedLegato, eArticulationStaccatissimo, eArticulationSpiccato,
  eArticulationScoop, eArticulationPlop, eArticulationDoit, eArticulationFalloff,
  eArticulationBreathMark, eArticulationCaesura
};

enum EOrnament : int {
  eOrnamentTrillMark = 0, eOrnamentTurn, eOrnamentDelayedTurn, eOrnamentShake, eOrnamentWavyLine,
  eOrnamentMordent, eOrnamentInvertedMordent, eOrnamentSchleifer, eOrnamentTremolo
};

enum EDynamic : int {
  eDynamicNone = -1, eDynamicP = 0, eDynamicPP, eDynamicPPP, eDynamicPPPP, eDynamicPPPPP,
  eDynamicPPPPPP, eDynamicF, eDynamicFF, eDynamicFFF, eDynamicFFFF, eDynamicFFFFF, eDynamicFFFFFF,
  eDynamicMP, eDynamicMF, eDynamicSF, eDynamicSFP, eDynamicSFPP, eDynamicFP, eDynamicRF,
  eDynamicRFZ, eDynamicSFZ, eDynamicSFFZ
};

enum EDiatonicNote : int { eStepC = 0, eStepD, eStepE, eStepF, eStepG, eStepA, eStepB };
