// libFuzzer target over the PE resource reader and the resource rewrite of
// scenetool embed. A malformed image may only be refused (a PeProblem
// inside the input, or PeWriteError); every resource read must lie inside
// the input; a rewritten image must read back with the new resource and
// every old one.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pe_embed.h"
#include "platform/pe_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using platform::PeImage;
  using platform::ResourceName;
  const std::span<const std::uint8_t> bytes(data, size);
  platform::PeProblem problem;
  const std::optional<PeImage> image = PeImage::Read(bytes, &problem);
  if (!image) {
    if (problem.offset > size || problem.message.empty()) std::abort();
    return 0;
  }
  std::size_t replaced = 0;
  for (const auto& r : image->resources()) {
    if (r.data.size() && (r.data.data() < data || r.data.data() + r.data.size() > data + size)) std::abort();
    if (r.type.Matches(platform::DdsResourceType()) && r.name.Matches(ResourceName::Id(107))) ++replaced;
  }

  static const std::uint8_t kDocument[] = {'a', ' ', 'd', 'o', 'c', 'u', 'm', 'e', 'n', 't'};
  std::vector<std::uint8_t> out;
  try {
    out = scenetool::ReplaceResource(bytes, platform::DdsResourceType(), ResourceName::Id(107), kDocument);
  } catch (const scenetool::PeWriteError&) {
    return 0;
  }
  const std::optional<PeImage> again = PeImage::Read(out);
  if (!again) std::abort();
  const platform::PeResource* doc = again->Find(platform::DdsResourceType(), ResourceName::Id(107));
  if (!doc || !std::equal(doc->data.begin(), doc->data.end(), std::begin(kDocument), std::end(kDocument))) std::abort();
  if (again->resources().size() != image->resources().size() - replaced + 1) std::abort();
  return 0;
}
