# Signatures of the package, for editors and type checkers.
from typing import Any, Literal, Mapping, NamedTuple, Optional, Union

from ._lumeno import Error as Error, Picture as Picture, convert as convert, encode as encode
from ._lumeno import mime_type as mime_type, _Bytes, _Path

class FormatRow(NamedTuple):
    table: Literal["read", "write"]
    key: str
    extensions: tuple[str, ...]
    description: str
    mime_type: Optional[str]

def read(source: Union[_Path, _Bytes], ext: Optional[str] = None,
         options: Optional[Mapping[str, Any]] = None, *, max_pixels: Optional[int] = None) -> Picture: ...
def write(picture: Any, path: _Path, colors: Literal["fit", "fixed"] = "fit", *,
          ext: Optional[str] = None) -> None: ...
def formats() -> list[FormatRow]: ...
