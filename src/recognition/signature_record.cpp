#include "recognition/signature_record.h"

#include "recognition/bytes_equal.h"

namespace zv::recognition {

bool MatchSignature(SectorBytes sector, const SignatureRecord& record) {
  // The built-in bases are checked at compile time; this guards a record
  // made elsewhere, which must not make the compare read past the sector.
  if (record.Offset > LastSignatureOffset) return false;
  return BytesEqual(sector.data() + record.Offset, record.Signature.data(), SignatureLength);
}

const SignatureRecord* LastMatch(SectorBytes sector, std::span<const SignatureRecord> base) {
  const SignatureRecord* found = nullptr;
  for (const SignatureRecord& record : base) {
    if (MatchSignature(sector, record)) found = &record;
  }
  return found;
}

bool FindInBase(SectorBytes sector, std::span<const SignatureRecord> base, std::string& name) {
  const SignatureRecord* found = LastMatch(sector, base);
  if (found == nullptr) return false;
  name.assign(found->Name);
  return true;
}

}  // namespace zv::recognition
