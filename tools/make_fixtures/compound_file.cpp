/*
 * Converts between an OLE2 compound file on disk and an in-memory tree of Entry values, using
 * libgsf. Reading walks every storage recursively, copying each stream's bytes and each storage's
 * non-zero class id. Writing rebuilds the same tree, setting class ids and closing each child once
 * its contents are written. Entry lookup and removal match exact names among direct children only.
 * Failures surface as std::runtime_error, with the GError message appended when libgsf supplies
 * one.
 */
#include "compound_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <stdexcept>

#include "support/unique_resource.h"

namespace fixtures {
namespace {

// Owning handle for GObjects, released with g_object_unref when it goes out of scope.
template <class T>
using GPtr = spc::UniqueResource<T, g_object_unref>;

// Takes ownership of error: it is freed after its message is copied, so callers must not use it
// afterwards.
[[noreturn]] void fail(const std::string& what, GError* error) {
  std::string message = what;
  if (error) {
    message += ": ";
    message += error->message;
    g_error_free(error);
  }
  throw std::runtime_error(message);
}

// Runs gsf_init once per process, on first use, through a function-local static whose initialiser
// runs only once.
void ensure_gsf() {
  static const bool initialised = [] {
    gsf_init();
    return true;
  }();
  (void)initialised;
}

std::vector<std::uint8_t> read_stream(GsfInput* input, const std::string& name) {
  // Sizes the buffer from the stream's length and reads it in one call; an empty stream skips the
  // read entirely.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(gsf_input_size(input)));
  if (!data.empty() && !gsf_input_read(input, data.size(), data.data()))
    throw std::runtime_error("cannot read stream " + name);
  return data;
}

// Depth-first walk that appends children in libgsf's index order, so writing the tree back keeps
// that order.
void read_children(GsfInfile* storage, Entry& into) {
  const int n = gsf_infile_num_children(storage);
  for (int i = 0; i < n; ++i) {
    const GPtr<GsfInput> owned(gsf_infile_child_by_index(storage, i));
    GsfInput* const input = owned.get();
    if (!input) throw std::runtime_error("cannot open an entry of " + into.name);
    Entry entry;
    entry.name = gsf_infile_name_by_index(storage, i);
    // Streams of an OLE2 file answer -1: they have no children.
    if (GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0) {
      entry.is_storage = true;
      // An all-zero class id is left unset, so write_children sets none for that storage.
      std::array<std::uint8_t, 16> clsid{};
      if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(input), clsid.data()) &&
          std::any_of(clsid.begin(), clsid.end(), [](std::uint8_t b) { return b != 0; }))
        entry.clsid = clsid;
      read_children(GSF_INFILE(input), entry);
    } else {
      entry.data = read_stream(input, entry.name);
    }
    into.children.push_back(std::move(entry));
  }
}

void write_children(GsfOutfile* storage, const Entry& from) {
  for (const Entry& entry : from.children) {
    // The last argument makes the child a storage rather than a stream.
    const GPtr<GsfOutput> owned(gsf_outfile_new_child(storage, entry.name.c_str(), entry.is_storage));
    GsfOutput* const output = owned.get();
    if (!output) throw std::runtime_error("cannot create entry " + entry.name);
    if (entry.is_storage) {
      if (entry.clsid) gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(output), entry.clsid->data());
      write_children(GSF_OUTFILE(output), entry);
    } else if (!entry.data.empty() && !gsf_output_write(output, entry.data.size(), entry.data.data())) {
      throw std::runtime_error("cannot write stream " + entry.name);
    }
    // A storage is closed only after the recursive call has written and closed all of its
    // children.
    if (!gsf_output_close(output)) throw std::runtime_error("cannot close entry " + entry.name);
  }
}

}  // namespace

Entry* Entry::child(std::string_view child_name) {
  for (Entry& e : children)
    if (e.name == child_name) return &e;
  return nullptr;
}

const Entry* Entry::child(std::string_view child_name) const {
  for (const Entry& e : children)
    if (e.name == child_name) return &e;
  return nullptr;
}

void Entry::remove_child(std::string_view child_name) {
  // Removes every child with that name, not only the first.
  std::erase_if(children, [&](const Entry& e) { return e.name == child_name; });
}

Entry read_compound_file(const std::string& path) {
  ensure_gsf();
  GError* error = nullptr;
  GPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), &error));
  if (!input) fail("cannot open " + path, error);
  const GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &error));
  // Only this handle's reference is dropped; reading goes on through ole.
  input.reset();
  if (!ole) fail(path + " is not a compound file", error);

  Entry root;
  root.name = "Root Entry";
  root.is_storage = true;
  std::array<std::uint8_t, 16> clsid{};
  // Unlike child storages, the root keeps its class id even when it is all zero.
  if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.get()), clsid.data())) root.clsid = clsid;
  read_children(ole.get(), root);
  return root;
}

void write_compound_file(const std::string& path, const Entry& root) {
  ensure_gsf();
  GError* error = nullptr;
  GPtr<GsfOutput> sink(gsf_output_stdio_new(path.c_str(), &error));
  if (!sink) fail("cannot create " + path, error);
  const GPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
  sink.reset();
  if (!ole) throw std::runtime_error("cannot start a compound file in " + path);
  if (root.clsid) gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), root.clsid->data());
  write_children(ole.get(), root);
  // Closing the outfile finishes the compound file; a failure here means the file on disk may be
  // incomplete.
  if (!gsf_output_close(GSF_OUTPUT(ole.get()))) throw std::runtime_error("cannot finish " + path);
}

}  // namespace fixtures
