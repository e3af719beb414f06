// The spooler over CUPS: the server's queues through a CUPS-Get-Printers request, raw jobs through
// Create-Job and Send-Document (application/vnd.cups-raw) on a connection of the job's own. CUPS resolves
// a queue name without regard to case; the exact match of a name is the caller's (the printing command).
#include "platform/cups_spooler.h"

#include <chrono>

#include <cups/cups.h>
#include <fmt/format.h>

namespace varno::platform {

using print::PrintersError;
using print::PrintFailure;
using print::Spooler;
using print::SystemPrinter;

namespace {

// Milliseconds since 1970 as a decimal text; "0" before 1970.
std::string job_name() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms > 0 ? std::to_string(ms) : "0";
}

// A connection of the call's own to the configured server, read afresh (CUPS_SERVER, client.conf) so that
// nothing is kept between calls; nullptr when the server cannot be reached.
http_t* connect_server() {
  cupsSetServer(nullptr);
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
}

struct Connection {
  http_t* http;
  ~Connection() {
    if (http) httpClose(http);
  }
};

PrintersError job_error(const char* call) {
  return PrintersError(fmt::format("{} failed: {}", call, cupsLastErrorString()), PrintFailure::JobFailure);
}

// Create-Job on the queue itself (no destination lookup first); the job id, or 0 with CUPS's last error set.
int create_job(http_t* http, const char* queue, const std::string& job_name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s", queue);
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job_name.c_str());
  const std::string resource = std::string("/printers/") + queue;
  ipp_t* response = cupsDoRequest(http, request, resource.c_str());  // frees the request
  int job = 0;
  if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
    if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) job = ippGetInteger(id, 0);
  }
  ippDelete(response);
  return job;
}

class CupsSpooler final : public Spooler {
 public:
  std::vector<SystemPrinter> list_printers() override {
    std::vector<SystemPrinter> out;
    Connection conn{connect_server()};
    if (!conn.http) return out;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* response = cupsDoRequest(conn.http, request, "/");  // frees the request
    if (!response) return out;
    if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
      for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !name || std::string_view(name) != "printer-name") continue;
        if (const char* value = ippGetString(a, 0, nullptr)) out.push_back({value, value});
      }
    }
    ippDelete(response);
    return out;
  }

  std::uint32_t print_raw_job(const SystemPrinter& printer, std::span<const std::uint8_t> data) override {
    Connection conn{connect_server()};
    if (!conn.http) throw job_error("httpConnect2");
    http_t* http = conn.http;

    const std::string name = job_name();
    const char* queue = printer.system_name.c_str();
    const int job = create_job(http, queue, name);
    if (job <= 0) throw job_error("Create-Job");

    // A job that was created but not completely handed over is cancelled, on a connection of its own since
    // the job's connection is in an unknown state after a failed request.
    auto fail = [&](const char* call) {
      PrintersError e = job_error(call);
      Connection cancel{connect_server()};
      if (cancel.http) cupsCancelJob2(cancel.http, queue, job, 0);
      return e;
    };
    if (cupsStartDocument(http, queue, job, name.c_str(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
      throw fail("cupsStartDocument");
    if (!data.empty() &&
        cupsWriteRequestData(http, reinterpret_cast<const char*>(data.data()), data.size()) != HTTP_STATUS_CONTINUE)
      throw fail("cupsWriteRequestData");
    if (cupsFinishDocument(http, queue) > IPP_STATUS_OK_CONFLICTING) throw fail("cupsFinishDocument");
    return static_cast<std::uint32_t>(job);
  }
};

}  // namespace

print::Spooler& cups_spooler() {
  static CupsSpooler spooler;
  return spooler;
}

}  // namespace varno::platform
