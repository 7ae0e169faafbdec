/*
 * Maps node and attribute kinds to their element and attribute names, and implements one element
 * of the MusicXML tree. Each node owns its children through unique pointers and keeps a plain
 * back-pointer to its parent, which insertion sets and removal clears. Attributes stay in the
 * order they were first set. The child searches differ in order: the shallow ones scan only direct
 * children, and the two deep ones walk the subtree in different orders. `highestChildKind_` only
 * grows on insertion and is reset by RemoveAllChildren, so callers can tell when a new child may
 * simply be appended.
 */
#include "notaform/MusicXmlNode.h"

#include <algorithm>

namespace {

// Entries must follow the enumeration's order, because the kind number is the index. Several kinds
// share one element name, such as the three "duration" children of note, backup and forward.
const char* const kNodeNames[eNodeKindCount] = {
    "enDocument", "score-partwise", "identification", "encoding", "encoding-date", "encoder",
    "software", "part-list", "score-part", "part-name", "score-instrument", "instrument-name",
    "midi-instrument", "midi-channel", "midi-program", "part", "measure", "attributes", "divisions",
    "key", "fifths", "mode", "time", "beats", "beat-type", "clef", "sign", "line",
    "clef-octave-change", "barline", "bar-style", "repeat", "sound", "note", "grace", "cue", "chord",
    "rest", "pitch", "step", "alter", "octave", "duration", "voice", "type", "dot", "accidental",
    "time-modification", "actual-notes", "normal-notes", "stem", "beam", "notations", "slur",
    "tuplet", "articulations", "accent", "strong-accent", "staccato", "tenuto", "detached-legato",
    "staccatissimo", "spiccato", "scoop", "plop", "doit", "falloff", "breath-mark", "caesura",
    "ornaments", "trill-mark", "turn", "delayed-turn", "shake", "wavy-line", "mordent",
    "inverted-mordent", "schleifer", "tremolo", "backup", "duration", "forward", "duration", "voice",
    "direction", "direction-type", "dynamics", "p", "pp", "ppp", "pppp", "ppppp", "pppppp", "f", "ff",
    "fff", "ffff", "fffff", "ffffff", "mp", "mf", "sf", "sfp", "sfpp", "fp", "rf", "rfz", "sfz",
    "sffz"};

const char* const kAttributeNames[eAttrKindCount] = {
    "color", "default-x", "default-y", "direction", "font-family", "font-style", "font-size",
    "font-weigth", "id", "implicit", "justify", "location", "non-controlling", "number",
    "placement", "print-object", "relative-x", "relative-y", "slash", "symbol", "tempo", "times",
    "type", "version", "width", "bracket", "show-number", "measure"};

}  // namespace

const char* MusicXmlNodeName(int kind) {
  // The range check also turns the "none" value -1 into an empty name rather than an out-of-bounds
  // read.
  return kind >= 0 && kind < eNodeKindCount ? kNodeNames[kind] : "";
}

const char* MusicXmlAttributeName(int kind) {
  return kind >= 0 && kind < eAttrKindCount ? kAttributeNames[kind] : "";
}

// This is a linear scan that returns the first match; SetAttribute keeps at most one entry per
// kind. The returned pointer points into the vector, so a later SetAttribute that appends may
// invalidate it.
const std::string* CMusicXmlNode::Attribute(EMusicXmlAttribute kind) const {
  for (const SMusicXmlAttribute& attribute : attributes_) {
    if (attribute.kind == kind) return &attribute.value;
  }
  return nullptr;
}

// An existing attribute keeps its position and only its value changes, so the serialized order is
// the order in which each kind was first set.
void CMusicXmlNode::SetAttribute(EMusicXmlAttribute kind, const std::string& value) {
  for (SMusicXmlAttribute& attribute : attributes_) {
    if (attribute.kind == kind) {
      attribute.value = value;
      return;
    }
  }
  attributes_.push_back(SMusicXmlAttribute{kind, 2, value});
}

// Searches from the end: the children looked up are nearly always the ones just added.
long CMusicXmlNode::IndexOf(const CMusicXmlNode* child) const {
  // `i-- > 0` tests before decrementing, so an empty vector ends the loop at once without the
  // unsigned index wrapping.
  for (size_t i = children_.size(); i-- > 0;) {
    if (children_[i].get() == child) return static_cast<long>(i);
  }
  return -1;
}

CMusicXmlNode* CMusicXmlNode::FindChild(EMusicXmlNode kind) const {
  for (const auto& child : children_) {
    if (child->kind_ == kind) return child.get();
  }
  return nullptr;
}

// Children without the attribute are skipped. The comparison is exact byte for byte, so a value
// "1" does not match "01".
CMusicXmlNode* CMusicXmlNode::FindChild(EMusicXmlNode kind, EMusicXmlAttribute attribute,
                                        const std::string& value) const {
  for (const auto& child : children_) {
    if (child->kind_ != kind) continue;
    const std::string* text = child->Attribute(attribute);
    if (text != nullptr && *text == value) return child.get();
  }
  return nullptr;
}

CMusicXmlNode* CMusicXmlNode::FindDeep(EMusicXmlNode kind, EMusicXmlAttribute attribute,
                                       const std::string& value) const {
  // All direct children are tried before any subtree, so a matching direct child wins over a match
  // deeper inside an earlier child.
  if (CMusicXmlNode* found = FindChild(kind, attribute, value)) return found;
  for (const auto& child : children_) {
    if (CMusicXmlNode* found = child->FindDeep(kind, attribute, value)) return found;
  }
  return nullptr;
}

// This is a pre-order walk: a match deep inside the first child wins over a matching direct child
// further on.
CMusicXmlNode* CMusicXmlNode::FindDeep(EMusicXmlNode kind) const {
  for (const auto& child : children_) {
    if (child->kind_ == kind) return child.get();
    if (CMusicXmlNode* found = child->FindDeep(kind)) return found;
  }
  return nullptr;
}

CMusicXmlNode* CMusicXmlNode::InsertChild(size_t position, std::unique_ptr<CMusicXmlNode> child) {
  // Any position past the end, for example one equal to ChildCount(), appends.
  if (position > children_.size()) position = children_.size();
  child->parent_ = this;
  // For example, after a note (kind 33) is added to a measure, MayHoldChildAfter(eNodeBarline) is
  // true and MayHoldChildAfter(eNodeNote) is false.
  highestChildKind_ = std::max<int>(highestChildKind_, child->anchor_ == eAnchorLast ? eNodeKindCount : child->kind_);
  // The raw pointer is taken before the move, because `child` is empty afterwards.
  CMusicXmlNode* raw = child.get();
  children_.insert(children_.begin() + static_cast<long>(position), std::move(child));
  return raw;
}

// The index must be below ChildCount(). The ordering mark is not lowered here.
std::unique_ptr<CMusicXmlNode> CMusicXmlNode::RemoveChild(size_t index) {
  std::unique_ptr<CMusicXmlNode> child = std::move(children_[index]);
  children_.erase(children_.begin() + static_cast<long>(index));
  // Only the detached node loses its parent; its own children stay attached to it.
  child->parent_ = nullptr;
  return child;
}

void CMusicXmlNode::RemoveAllChildren() {
  children_.clear();
  // Since every kind is at least 0, -1 makes MayHoldChildAfter false for every kind.
  highestChildKind_ = -1;
}
