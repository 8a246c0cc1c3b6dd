// The stored records of the views of one run in one file. With one view it
// is that view's record store file; with several, each view's store is one
// <view> of an <overlay_views> element, numbered from 1:
//
//   <overlay_views>
//     <view><number>1</number><overlay_records>...</overlay_records></view>
//     <view><number>2</number><overlay_records>...</overlay_records></view>
//   </overlay_views>
#pragma once

#include <string>
#include <string_view>
#include <vector>

class Output_stream;
class Record_store;

void write_view_records(const std::vector<const Record_store*>& stores, std::string& text);
// The same into an output file (see output_files.h).
bool write_view_records(const std::vector<const Record_store*>& stores, Output_stream& out,
                        std::string& error);
// Fills `stores` (one per view, as many as the text names) from `text`; on
// failure the stores are unchanged and `error` says why.
bool read_view_records(std::string_view text, std::vector<Record_store*>& stores,
                       std::string& error);

bool save_view_records(const std::vector<const Record_store*>& stores, const std::string& path,
                       std::string& error);
bool load_view_records(const std::string& path, std::vector<Record_store*>& stores,
                       std::string& error);
