// The five named sets of key=value variables every session carries and hands
// on with a redirected call.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/scnParamList.h"

class tContainer {
 public:
  explicit tContainer(std::string name) : fName(std::move(name)) {}

  const std::string& Name() const { return fName; }
  bool HasKey(std::string_view key) const { return fItems.HasName(key); }
  std::string Value(std::string_view key) const { return fItems.Value(key); }
  void SetValue(std::string_view key, std::string_view value) { fItems.SetValue(key, value); }
  const tParamList& Items() const { return fItems; }

  // The comma text of the items, two upper-case hex digits per byte.
  std::string GetHexText() const;
  // Replaces the whole content with the decoded comma text.
  void SetHexText(std::string_view hex);
  // "Name.item" CR LF for each item.
  std::string GetPrefixedLines() const;

 private:
  tParamList fItems;
  std::string fName;
};

class tVariableContainer {
 public:
  tVariableContainer();

  static constexpr const char* kDefaultContainer = "User";
  // System, InCall, OutCall, User, Tar.
  static constexpr std::size_t kContainers = 5;

  // At the first "."; without one the container name is empty.
  static void SplitName(std::string_view fullName, std::string& container, std::string& key);
  // Letter case counts. No match: null when strict, otherwise "User".
  tContainer* FindContainer(std::string_view name, bool strict);

  bool HasVariable(std::string_view fullName);
  void SetVariable(std::string_view fullName, std::string_view value);

  // System=H1,InCall=H2,OutCall=H3,User=H4,Tar=H5
  std::string GetTransferText() const;
  // Prefixed lines of all containers in their fixed order; the list stays
  // owned here.
  const tParamList& GetAllLines();
  void SetTransferText(std::string_view text);
  // Incoming containers replace ours; variables only we had come back.
  void MergeTransferText(std::string_view text);

  const tContainer& Container(std::size_t i) const { return fContainers[i]; }

 private:
  tParamList fLines;
  std::array<tContainer, kContainers> fContainers;
};
