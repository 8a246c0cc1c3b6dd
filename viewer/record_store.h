// The view's store of overlay records (IPipe_overlay): per image index, the
// records by id. The host numbers ids per image and creates a record
// before it asks a new overlay to save itself; overlays only update them.
//
// The store persists in the tagged text form:
//
//   <overlay_records>
//     <image>
//       <index>0</index>
//       <record>
//         <id>1</id>
//         <entry>
//           <key>type</key>
//           <value>annotation_line</value>
//         </entry>
//         ...
//
// Keys and values are written as entries (not as tag names) so that any
// byte string survives the round trip exactly, in the record's key order.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/pipe_overlay.h"

class Output_stream;

class Record_store : public IPipe_overlay {
 public:
  static constexpr std::size_t max_file_size = 64u * 1024u * 1024u;

  Pipe_overlay* get_record(int image_index, int id) override;
  void record_changed(int image_index, int id) override;

  // A new, empty record (replacing any with that id).
  Pipe_overlay& create_record(int image_index, int id);
  bool remove_record(int image_index, int id);
  // A fresh id for a new overlay on the image: above every id used so far.
  int allocate_id(int image_index);
  // The image's records in order of id.
  std::vector<const Pipe_overlay*> get_records(int image_index) const;
  // A copy of the image's records by id, and their replacement by such a
  // copy (ids stay allocated: a new overlay never takes an id used before).
  std::map<int, Pipe_overlay> image_records(int image_index) const;
  void replace_image_records(int image_index, std::map<int, Pipe_overlay> records);
  std::vector<int> get_image_indexes() const;
  std::size_t size() const;
  void clear();
  // Number of record_changed calls so far.
  int get_change_count() const { return change_count_m; }

  // Same images, ids and entries (keys in the same order, same bytes).
  bool same_records(const Record_store& other) const;

  void write_text(std::string& text) const;
  // Replaces the content with `text`; on failure the store is unchanged and
  // `error` says what is wrong.
  bool read_text(std::string_view text, std::string& error);
  // The text form into an output file (see output_files.h).
  bool write_to(Output_stream& out, std::string& error) const;
  // Written to a temporary file that is renamed over `path`.
  bool save_file(const std::string& path, std::string& error) const;
  // A missing file is an error; `error` names the file (and line).
  bool load_file(const std::string& path, std::string& error);

 private:
  std::map<int, std::map<int, Pipe_overlay>> records_m;
  std::map<int, int> next_id_m;
  int change_count_m = 0;
};
