/*
 * Turns a folder or a list of files into stacks of images in display order. scan_files opens each
 * file, sorts its frames into groups by series (or into one group), and then for each group drops
 * odd sizes, orders the rest and makes the stack; each step works on what the one before left.
 * Files that cannot be read and other oddities become lines in scan.problems and do not stop the
 * scan, which fails when no file can be read or the folder cannot be listed.
 */
#include "viewer/series_scan.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include "viewer/dicom_file.h"
#include "viewer/viewer_stack.h"

namespace {

namespace fs = std::filesystem;

// Two positions along the normal closer than this are the same position.
constexpr double same_position_mm = 1e-4;

// One image of a series being ordered: a frame of an opened file.
struct Member {
  std::shared_ptr<const Dicom_file> file;
  int frame = 0;
  std::size_t order = 0;  // of the file among the files read
  const Dicom_image_facts& facts() const { return file->frame_facts(frame); }
};

struct Group {
  std::string uid;
  std::string name;  // for messages and the stack's label
  std::vector<Member> members;
};

std::string count_text(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string series_name(const Group& group) { return group.name; }

// Keeps the images of the size most of the series has.
void keep_common_size(Group& group, std::vector<std::string>& problems) {
  std::map<std::pair<int, int>, std::size_t> sizes;
  for (const Member& m : group.members) ++sizes[{m.facts().columns_m, m.facts().rows_m}];
  if (sizes.size() < 2) return;
  // With a tie max_element keeps the first, and the map sorts by columns, then rows: two images of
  // 256 x 256 and two of 512 x 512 leave the 256 ones. The size chosen occurs at least once, so
  // this step cannot empty the group, which make_stack relies on.
  const auto common =
      std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  const std::size_t before = group.members.size();
  std::erase_if(group.members, [&](const Member& m) {
    return std::make_pair(m.facts().columns_m, m.facts().rows_m) != common;
  });
  problems.push_back(series_name(group) + ": " +
                     count_text(before - group.members.size(), "image") + " of another size than " +
                     std::to_string(common.first) + " x " + std::to_string(common.second) +
                     " left out");
}

bool instance_order(const Member& a, const Member& b) {
  const Dicom_image_facts& fa = a.facts();
  const Dicom_image_facts& fb = b.facts();
  // Images with an Instance Number come before those without. File order and then frame settle
  // equal numbers, so no two different members compare equal.
  if (fa.has_instance_number_m != fb.has_instance_number_m) return fa.has_instance_number_m;
  if (fa.instance_number_m != fb.instance_number_m)
    return fa.instance_number_m < fb.instance_number_m;
  if (a.order != b.order) return a.order < b.order;
  return a.frame < b.frame;
}

// The slice normal of an image: zero when its orientation gives none.
Vector slice_normal(const Member& m) {
  const Image_geometry& g = m.facts().geometry_m;
  return g.row_direction_m.cross(g.column_direction_m);
}

// Normals pointing the same way: ordering along one orders along the other.
bool same_direction(const Vector& a, const Vector& b) {
  // Compares the cosine of the angle without dividing by the lengths: the normals may differ by
  // about 0.08 degrees. Opposite normals give a negative product and fail, and so does a normal of
  // zero length, as 0 > 0 is false.
  return a.dot(b) > (1.0 - 1e-6) * a.length() * b.length();
}

// Along the slice normal of the first image that has one; by Instance
// Number when any image lacks position or orientation, when none gives a
// normal, or when the images' normals point different ways (an order along
// one of them would not be one along the others).
void order_members(Group& group, std::vector<std::string>& problems) {
  const auto has_geometry = [](const Member& m) {
    const Image_geometry& g = m.facts().geometry_m;
    return g.has_position_m && g.has_orientation_m;
  };
  const std::size_t without =
      static_cast<std::size_t>(std::count_if(group.members.begin(), group.members.end(),
                                             [&](const Member& m) { return !has_geometry(m); }));
  Vector normal;
  bool normals_agree = true;
  if (without == 0) {
    for (const Member& m : group.members) {
      const Vector n = slice_normal(m);
      // Written as !(x > 0) so that a NaN length counts as no normal too.
      if (!(n.length() > 0.0)) continue;
      if (!(normal.length() > 0.0))
        normal = n;
      else if (!same_direction(n, normal))
        normals_agree = false;
    }
  }
  if (without != 0 || !(normal.length() > 0.0) || !normals_agree) {
    if (group.members.size() > 1)
      problems.push_back(series_name(group) + ": " +
                         (without != 0 ? count_text(without, "image") +
                                             " without Image Position or Orientation (Patient)"
                          : normals_agree ? std::string("no slice normal")
                                          : std::string("slice normals point different ways")) +
                         "; ordered by Instance Number");
    std::stable_sort(group.members.begin(), group.members.end(), instance_order);
    return;
  }
  // The position projected on the normal: with normal (0, 0, 1) an image at z = -50 comes before
  // one at z = -45. Images closer than the tolerance fall back to instance_order.
  const auto along = [&](const Member& m) { return m.facts().geometry_m.position_m.dot(normal); };
  std::stable_sort(group.members.begin(), group.members.end(),
                   [&](const Member& a, const Member& b) {
                     const double da = along(a);
                     const double db = along(b);
                     if (std::fabs(da - db) >= same_position_mm) return da < db;
                     return instance_order(a, b);
                   });
  // Comparing neighbours is enough now that the images are sorted. Three at one position count as
  // 2.
  std::size_t duplicates = 0;
  for (std::size_t i = 1; i < group.members.size(); ++i)
    if (std::fabs(along(group.members[i]) - along(group.members[i - 1])) < same_position_mm)
      ++duplicates;
  if (duplicates != 0)
    problems.push_back(series_name(group) + ": " + count_text(duplicates, "image") +
                       " at the same position as another (no spacing between them); kept in "
                       "Instance Number order");
}

std::shared_ptr<Viewer_stack> make_stack(const Group& group) {
  auto stack = std::make_shared<Viewer_stack>();
  for (const Member& m : group.members) stack->add_frame(m.file, m.frame);
  const Dicom_image_facts& first = group.members.front().facts();
  // Gives, say, "CT series 1.2.3, 40 images"; without a modality it starts with the name.
  stack->set_label((first.modality_m.empty() ? std::string() : first.modality_m + " ") +
                   series_name(group) + ", " + count_text(group.members.size(), "image"));
  return stack;
}

// Reads every file, groups the images by series and makes the stacks;
// localizers also become the scanograms of the stacks of their frame of
// reference.
bool scan_files(const std::vector<std::string>& files, bool one_stack, Series_scan& scan,
                std::string& error) {
  // group_of holds indexes and not pointers, since groups moves its elements as it grows.
  std::vector<Group> groups;
  std::map<std::string, std::size_t> group_of;
  std::vector<Member> localizers;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string why;
    std::shared_ptr<Dicom_file> file = Dicom_file::open(files[i], Dicom_file::Keep::facts, why);
    if (file == nullptr) {
      scan.problems.push_back(why + "; left out");
      continue;
    }
    for (const std::string& warning : file->warnings())
      scan.problems.push_back(files[i] + ": " + warning);
    // An empty key puts every image in the same group for one_stack; in a folder scan it gathers
    // the images that lack the UID.
    const std::string uid = one_stack ? std::string() : file->facts().series_instance_uid_m;
    auto [it, added] = group_of.try_emplace(uid, groups.size());
    if (added)
      groups.push_back({uid,
                        one_stack     ? std::string("the images given")
                        : uid.empty() ? std::string("images without a Series Instance UID")
                                      : "series " + uid,
                        {}});
    for (int frame = 0; frame < file->frame_count(); ++frame) {
      const Member member{file, frame, i};
      groups[it->second].members.push_back(member);
      // A localizer stays a member of its own series as well, so it also shows up in that stack.
      if (member.facts().is_localizer()) localizers.push_back(member);
    }
  }
  if (groups.empty()) {
    error = "no image could be read";
    return false;
  }
  for (Group& group : groups) {
    keep_common_size(group, scan.problems);
    order_members(group, scan.problems);
    std::shared_ptr<Viewer_stack> stack = make_stack(group);
    const std::string& frame_of_reference =
        group.members.front().facts().geometry_m.frame_of_reference_uid_m;
    for (const Member& localizer : localizers) {
      const Dicom_image_facts& facts = localizer.facts();
      // Two empty UIDs would compare equal without saying anything about a shared space, hence the
      // first test. The last keeps a series from being its own scanogram; with one_stack group.uid
      // is empty, so there a localizer that has a series UID is attached to the stack it is part
      // of.
      if (!frame_of_reference.empty() &&
          facts.geometry_m.frame_of_reference_uid_m == frame_of_reference &&
          facts.series_instance_uid_m != group.uid)
        stack->add_scanogram_frame(localizer.file, localizer.frame);
    }
    scan.stacks.push_back(std::move(stack));
  }
  return true;
}

}  // namespace

bool scan_series_folder(const std::string& folder, Series_scan& scan, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder + ": " + (fs::exists(folder, ec) ? "not a folder" : "no such folder");
    return false;
  }
  std::vector<std::string> files;
  std::size_t skipped = 0;
  // A failure to open or advance sets ec and ends the loop, so only the test after it tells a
  // failure from a normal end.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    files.push_back(it->path().string());
  }
  if (ec) {
    error = folder + ": cannot list the folder (" + ec.message() + ")";
    return false;
  }
  // Directory order is unspecified; sorting makes the cut below and the tie-breaking by file order
  // repeatable. The order is by text: IM10 comes before IM2.
  std::sort(files.begin(), files.end());
  if (files.size() > max_series_files) {
    skipped = files.size() - max_series_files;
    files.resize(max_series_files);
    scan.problems.push_back(folder + ": " + count_text(skipped, "more file") + " than the " +
                            std::to_string(max_series_files) + " read; left out");
  }
  if (!scan_files(files, false, scan, error)) {
    error = folder + ": " + (files.empty() ? std::string("no files") : error);
    return false;
  }
  return true;
}

// The caller's order of files breaks ties between equal Instance Numbers. All images go into one
// stack, and no limit on the number of files applies.
bool stack_of_files(const std::vector<std::string>& files, Series_scan& scan, std::string& error) {
  return scan_files(files, true, scan, error);
}
