#pragma once
// A token store in a temporary directory for the category window tests; the
// no-category entry is red on light yellow.

#include <QTemporaryDir>
#include <string>

#include "common/Messages.h"
#include "tokens/TokenStore.h"

struct CategoryTestStore {
  static constexpr zorv::Colour kUncatFg = 0x0000FF;
  static constexpr zorv::Colour kUncatBg = 0xC0FFFF;

  CategoryTestStore() { opened = store.OpenTokenStore(Path(), kUncatFg, kUncatBg, messages); }
  ~CategoryTestStore() { store.Close(); }

  std::string Path() const { return directory.path().toStdString(); }

  // Inserts a category with the next free id and returns the id.
  std::int32_t AddCategory(const std::string& name, zorv::Colour fore, zorv::Colour back,
                           std::uint8_t hidden = 0) {
    store.PrimeCategory();
    zorv::tokens::CategoryRecord record = store.CurrentCategory();
    record.decription = name;
    record.foreColor = fore;
    record.backColor = back;
    record.hidden = hidden;
    store.InsertCategory(record);
    return record.sysId;
  }

  QTemporaryDir directory;
  zorv::RecordingMessageSink messages;
  zorv::tokens::TokenStore store;
  bool opened = false;
};
