// How every command prints. A handler writes only to its context's stream, and only through
// these forms, so that all commands read alike:
//
//   - JSON or text: the global options' JsonOutput() (Config::Options()) chooses.
//   - WriteProtoJson: an API answer as protocol-buffer JSON, kMultiline or kCompact, zero fields
//     left out, one line end after it.
//   - WriteJsonLine: a record the tool builds itself as one compact, HTML-safe JSON line.
//   - ListTable (header row in upper case, one row per record) and RecordTable (label and value,
//     no header): the light frame, number columns right-aligned, multi-line cells, a line end
//     after the bottom edge.
//   - FormatTime(time, layout) in UTC: kTableTime ("05 Mar 24 14:07 UTC") in tables, the other
//     named layouts where a command says so, or a user's layout in the same notation.
//   - ColoredLine: a plain status line in red, green, yellow or blue, always with its colours.
//   - SuccessBox, InfoBox, Warning, InfoStep, SuccessStep: styled notices, coloured only on a
//     terminal without NO_COLOR.
//
//   if (ConfigFrom(ctx.values)->Options().JsonOutput()) {
//     output::WriteProtoJson(ctx.out, answer, output::JsonForm::kMultiline);
//     return;
//   }
//   output::ListTable table({"ID", "Status", "Created"});
//   for (const auto& version : answer.versions()) {
//     table.AddRow({version.id(), version.has_archived_at() ? "ARCHIVED" : "ACTIVE",
//                   output::FormatTime(version.created_at(), output::kTableTime)});
//   }
//   table.Write(ctx.out);
//
//   output::ColoredLine(ctx.out, output::kGreen, "Deletion successful.");
//   output::SuccessBox(ctx.out, "Snapshot created successfully");
//
// Write failures are left in the stream's state; a command that must ignore them clears it.
#pragma once

#include "internal/output/colored_line.h"
#include "internal/output/json_line.h"
#include "internal/output/notices.h"
#include "internal/output/proto_json.h"
#include "internal/output/table.h"
#include "internal/output/time_layout.h"
