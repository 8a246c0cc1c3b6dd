// Stored overlay records: one Pipe_overlay holds the key/value text of one
// overlay on one image; IPipe_overlay is the view's store of them.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Tagparse;

// An ordered key -> text dictionary; keys keep the order of their first put.
class State_dictionary {
 public:
  using Entry = std::pair<std::string, std::string>;

  void put_value(std::string_view key, std::string_view value);
  // The value of `key`, or null when absent. The pointer stays valid until
  // the dictionary is next changed (any put or remove may move the values).
  const char* get_value(std::string_view key) const;
  bool remove_value(std::string_view key);
  const std::vector<Entry>& entries() const { return entries_m; }
  void clear() { entries_m.clear(); }

  // Writes each key as a child tag of `tagparse` holding its value.
  void save_to(Tagparse* tagparse) const;
  // Replaces the dictionary with the children of `tagparse` (name -> value).
  void load_from(const Tagparse& tagparse);

 protected:
  std::vector<Entry> entries_m;
};

class Pipe_overlay : public State_dictionary {
 public:
  explicit Pipe_overlay(unsigned id = 0) : id_m(id) {}

  unsigned get_id() const { return id_m; }
  void set_id(unsigned id) { id_m = id; }

  // Keys that do not make two records differ (for example a time stamp).
  void add_non_significant_tag(std::string_view key);
  // Takes over the other record's non-significant keys as well.
  void add_non_significant_tags_of(const Pipe_overlay& other) {
    non_significant_m.insert(other.non_significant_m.begin(), other.non_significant_m.end());
  }
  bool is_significant(std::string_view key) const;

  // Differ when a significant key is missing on one side or holds another
  // text; the order of keys and the ids are not compared.
  bool operator!=(const Pipe_overlay& other) const;
  bool operator==(const Pipe_overlay& other) const { return !(*this != other); }

 private:
  unsigned id_m;
  std::set<std::string, std::less<>> non_significant_m;
};

// The view's stored-record interface.
class IPipe_overlay {
 public:
  virtual ~IPipe_overlay() = default;
  // The stored record of overlay `id` on image `image_index`, or null.
  virtual Pipe_overlay* get_record(int image_index, int id) = 0;
  // Tells the store that the record was overwritten.
  virtual void record_changed(int image_index, int id) = 0;
};
