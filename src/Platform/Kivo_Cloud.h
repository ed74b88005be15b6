#pragma once
// cloud_file_save, cloud_string_save and cloud_synchronise. There is no cloud
// service here: the calls check their arguments and the file, and answer the
// id a request would get; no cloud event ever follows.
void InitKivoCloudFunctions();
