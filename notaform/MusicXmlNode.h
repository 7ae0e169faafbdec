// One element of a MusicXML tree: kind, anchor, text, attributes in insertion order, and owned
// children in document order. Internal to the library; callers see nodes only as opaque handles.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "notaform/MusicXmlTypes.h"

/// Element name of a node kind ("" for a kind outside the table).
const char* MusicXmlNodeName(int kind);
/// Attribute name of an attribute kind ("" outside the table).
const char* MusicXmlAttributeName(int kind);

struct SMusicXmlAttribute {
  EMusicXmlAttribute kind;
  int reserved = 2;
  std::string value;
};

class CMusicXmlNode {
 public:
  CMusicXmlNode(EMusicXmlNode kind, EMusicXmlNodeAnchor anchor) : kind_(kind), anchor_(anchor) {}
  CMusicXmlNode(const CMusicXmlNode&) = delete;
  CMusicXmlNode& operator=(const CMusicXmlNode&) = delete;

  EMusicXmlNode Kind() const { return kind_; }
  EMusicXmlNodeAnchor Anchor() const { return anchor_; }
  CMusicXmlNode* Parent() const { return parent_; }

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text) { text_ = text; }

  const std::vector<SMusicXmlAttribute>& Attributes() const { return attributes_; }
  /// The attribute's value, or null when the node has no such attribute.
  const std::string* Attribute(EMusicXmlAttribute kind) const;
  /// Replaces the attribute's value, or appends the attribute when it is not there yet.
  void SetAttribute(EMusicXmlAttribute kind, const std::string& value);

  size_t ChildCount() const { return children_.size(); }
  CMusicXmlNode* Child(size_t index) const { return children_[index].get(); }
  /// Position of a direct child, or -1.
  long IndexOf(const CMusicXmlNode* child) const;
  /// The first child of that kind, or null.
  CMusicXmlNode* FindChild(EMusicXmlNode kind) const;
  /// A child of the kind whose attribute has exactly the given value; the deep variant searches
  /// the node's own children first, then each child's subtree in order.
  CMusicXmlNode* FindChild(EMusicXmlNode kind, EMusicXmlAttribute attribute, const std::string& value) const;
  CMusicXmlNode* FindDeep(EMusicXmlNode kind, EMusicXmlAttribute attribute, const std::string& value) const;
  /// First node of the kind in this subtree (the node itself excluded), depth first.
  CMusicXmlNode* FindDeep(EMusicXmlNode kind) const;

  /// False when no child of a kind above `kind`, and none anchored last, has ever been added
  /// since the children were last cleared: a child of `kind` can then go at the end.
  bool MayHoldChildAfter(EMusicXmlNode kind) const { return highestChildKind_ > kind; }

  /// Inserts an owned child at a position (clamped to the end) and returns it.
  CMusicXmlNode* InsertChild(size_t position, std::unique_ptr<CMusicXmlNode> child);
  /// Detaches and returns a direct child.
  std::unique_ptr<CMusicXmlNode> RemoveChild(size_t index);
  void RemoveAllChildren();

 private:
  EMusicXmlNode kind_;
  EMusicXmlNodeAnchor anchor_;
  std::string text_;
  std::vector<SMusicXmlAttribute> attributes_;
  std::vector<std::unique_ptr<CMusicXmlNode>> children_;
  CMusicXmlNode* parent_ = nullptr;
  int highestChildKind_ = -1;  // eNodeKindCount for a child anchored last
};
