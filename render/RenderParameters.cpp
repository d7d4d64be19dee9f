/*
 * Maps operator kinds to names, assembles one render's parameters from the stored operators, and
 * reads or writes them as the "Orvelline" object of a settings document, each operator's
 * post-processing indexed by its kind.
 */
#include "render/RenderParameters.h"

#include "mapping/SimplexOperator.h"

namespace orv {

const char* OperatorName(OperatorKind kind) {
  const int index = static_cast<int>(kind);
  // A kind outside the table gives an empty name instead of reading past kOperatorNames.
  return index >= 0 && index < kOperatorCount ? kOperatorNames[index] : "";
}

RenderParameters StoredOperators::For(OperatorKind kind) const {
  RenderParameters p;
  p.kind = kind;
  p.receptor = receptor;
  p.compressor = compressor;
  // Only the post-processing depends on kind; the receptor and compressor parameters are copied
  // whatever the kind.
  p.post = post[static_cast<int>(kind)];
  return p;
}

void ReadStoredOperators(const SettingsObject& document, StoredOperators& operators) {
  const SettingsObject* stored = ObjectMember(document, "Orvelline");
  if (!stored) return;
  if (const auto active = StringMember(*stored, "Active")) {
    // An unknown name (negative index) leaves the active operator unchanged.
    if (const int index = OperatorIndex(*active); index >= 0) operators.active = static_cast<OperatorKind>(index);
  }
  auto& post = operators.post;
  ReadSimplex(*stored, post[int(OperatorKind::Simplex)]);
  ReadReceptor(*stored, operators.receptor, post[int(OperatorKind::Receptor)]);
  ReadCompressor(*stored, operators.compressor, post[int(OperatorKind::Compressor)]);
}

void WriteStoredOperators(SettingsObject& document, const StoredOperators& operators) {
  // Built fresh, so the document's earlier "Orvelline" members not written here are dropped.
  SettingsObject stored = SettingsObject::object();
  stored["Active"] = OperatorName(operators.active);
  const auto& post = operators.post;
  WriteSimplex(stored, post[int(OperatorKind::Simplex)]);
  WriteReceptor(stored, operators.receptor, post[int(OperatorKind::Receptor)]);
  WriteCompressor(stored, operators.compressor, post[int(OperatorKind::Compressor)]);
  document["Orvelline"] = std::move(stored);
}

}  // namespace orv
